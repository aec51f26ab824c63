#pragma once
// A horizontal strip of a report page: its kind says when it prints (RLTypes.h), its height is
// fixed, and its elements print inside it. BeforePrint may leave the band out (PrintIt false);
// a band left out takes no room and its elements' hooks do not run.

#include <functional>

#include "platform/report/RLContainer.h"
#include "platform/report/RLTypes.h"
#include "platform/rtl/Component.h"

class TRLDataController;
class TRLGroup;

class TRLBand : public TComponent, public TRLContainer {
 public:
  using TBandBeforePrintEvent = std::function<void(TRLBand& Sender, bool& PrintIt)>;

  // A band of a report or sub-detail (group bands: see TRLGroup::AddBand).
  TRLBand(TRLDataController* controller, TRLBandType type, const QString& name, double height = 5,
          TRLGroup* group = nullptr);

  TBandBeforePrintEvent BeforePrint;
  std::function<void(TRLBand& Sender)> AfterPrint;

  TRLBandType BandType() const { return m_type; }
  TRLDataController* Controller() const { return m_controller; }
  TRLGroup* Group() const { return m_group; }
  double Height() const { return m_height; }
  void SetHeight(double mm) { m_height = mm; }
  bool Visible() const { return m_visible; }
  void SetVisible(bool v) { m_visible = v; }
  TRLPageBreaking PageBreaking() const { return m_pageBreaking; }
  void SetPageBreaking(TRLPageBreaking p) { m_pageBreaking = p; }
  // Lines along the band's top and bottom edges.
  bool BorderTop() const { return m_borderTop; }
  bool BorderBottom() const { return m_borderBottom; }
  void SetBorders(bool top, bool bottom) {
    m_borderTop = top;
    m_borderBottom = bottom;
  }

  TRLReport* ContainerReport() const override;
  TRLBand* ContainerBand() override { return this; }

  // Runs the hooks: false when the band does not print this time; otherwise items holds what
  // it draws, relative to its own top-left corner (width: the page's printable width).
  bool Evaluate(std::vector<TRLDrawItem>& items, double width);

 private:
  TRLDataController* m_controller;
  TRLBandType m_type;
  TRLGroup* m_group;
  double m_height;
  bool m_visible = true;
  TRLPageBreaking m_pageBreaking = pbNone;
  bool m_borderTop = false;
  bool m_borderBottom = false;
};
