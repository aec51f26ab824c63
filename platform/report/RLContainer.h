#pragma once
// What holds report elements: a band or a panel. Children are kept in the order they were
// created and print in that order.

#include <vector>

#include "platform/report/RLPreparedPages.h"

class TRLElement;
class TRLBand;
class TRLReport;

class TRLContainer {
 public:
  virtual ~TRLContainer() = default;
  const std::vector<TRLElement*>& Controls() const { return m_controls; }
  virtual TRLReport* ContainerReport() const = 0;
  virtual TRLBand* ContainerBand() = 0;

 protected:
  // Lays the visible children out with their origin at (x, y) of the band.
  void EvaluateControls(std::vector<TRLDrawItem>& items, double x, double y);

 private:
  friend class TRLElement;
  std::vector<TRLElement*> m_controls;
};
