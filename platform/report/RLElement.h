#pragma once
// Base of everything placed on a band: bounds inside its parent (band or panel), visibility,
// font and alignment, and the before-print hook. Every element is owned by its report (so the
// report finds it by name) and laid out by its parent.

#include <QFont>
#include <QString>
#include <functional>

#include "platform/report/RLContainer.h"
#include "platform/report/RLTypes.h"
#include "platform/rtl/Component.h"

class TRLDataController;

class TRLElement : public TComponent {
 public:
  // Text: what the element is about to print (a handler may change it; unused by panels and
  // drawings). PrintIt false leaves the element (and a panel's children) out this time.
  using TBeforePrintEvent = std::function<void(TRLElement& Sender, QString& Text, bool& PrintIt)>;

  TRLElement(TRLContainer* parent, const QString& name);

  TBeforePrintEvent BeforePrint;
  std::function<void(TRLElement& Sender)> AfterPrint;

  TRLContainer* Parent() const { return m_parent; }
  TRLReport* Report() const { return m_parent->ContainerReport(); }
  TRLBand* Band() const { return m_parent->ContainerBand(); }
  // The dataset of the report or sub-detail whose band holds the element.
  TRLDataController* Controller() const;

  void SetBounds(double left, double top, double width, double height);
  double Left() const { return m_left; }
  double Top() const { return m_top; }
  double Width() const { return m_width; }
  double Height() const { return m_height; }

  bool Visible() const { return m_visible; }
  void SetVisible(bool v) { m_visible = v; }
  TRLTextAlignment Alignment() const { return m_alignment; }
  void SetAlignment(TRLTextAlignment a) { m_alignment = a; }
  // The element's own font once set, else the report's.
  QFont Font() const;
  void SetFont(const QFont& f);
  void SetFontStyle(bool bold, double pointSize = 0);
  // A frame around the element.
  bool Borders() const { return m_borders; }
  void SetBorders(bool b) { m_borders = b; }

  // Runs the hooks and appends what the element draws with its parent's origin at (x, y).
  virtual void Evaluate(std::vector<TRLDrawItem>& items, double x, double y) = 0;

 protected:
  QRectF RectAt(double x, double y) const { return QRectF(x + m_left, y + m_top, m_width, m_height); }
  int AlignmentFlags() const;

 private:
  TRLContainer* m_parent;
  double m_left = 0, m_top = 0, m_width = 20, m_height = 4;
  bool m_visible = true;
  bool m_borders = false;
  TRLTextAlignment m_alignment = taLeftJustify;
  bool m_ownFont = false;
  QFont m_font;
};
