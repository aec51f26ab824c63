/*
 * Wraps a vector of TAggregate values and hands out references and pointers straight into it, so
 * they may no longer hold after a later Add, Delete or Clear.
 */
#pragma once
// The aggregate list of a client dataset (see TAggregate).

#include <vector>

#include "platform/data/Aggregate.h"

class TAggregates {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  // Indexes start at zero; at() raises std::out_of_range for a bad one.
  TAggregate& Items(int i) { return m_items.at(static_cast<size_t>(i)); }
  const TAggregate& Items(int i) const { return m_items.at(static_cast<size_t>(i)); }
  TAggregate& operator[](int i) { return Items(i); }
  const TAggregate& operator[](int i) const { return Items(i); }
  TAggregate& Add() { return m_items.emplace_back(); }
  TAggregate& Add(const QString& name, const QString& expression = QString(), bool active = false,
                  bool visible = false) {
    return m_items.emplace_back(TAggregate{name, expression, active, visible});
  }
  void Delete(int i) { m_items.erase(m_items.begin() + i); }
  void Clear() { m_items.clear(); }
  // By name, ignoring case; nullptr when absent.
  TAggregate* Find(const QString& name) {
    // Names may repeat, as Add does not compare them; the first match wins.
    for (auto& a : m_items)
      if (a.AggregateName.compare(name, Qt::CaseInsensitive) == 0) return &a;
    return nullptr;
  }

 private:
  std::vector<TAggregate> m_items;
};
