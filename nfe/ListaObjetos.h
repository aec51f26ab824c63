#pragma once
// The owning list of the invoice object model: it creates or takes its entries, keeps them in
// order and releases them when cleared or destroyed.

#include <memory>
#include <utility>
#include <vector>

template <class T>
class TListaObjetos {
 public:
  TListaObjetos() = default;
  TListaObjetos(const TListaObjetos&) = delete;
  TListaObjetos& operator=(const TListaObjetos&) = delete;

  // A new, empty entry appended at the end; the list owns it.
  T* Add() {
    FItens.push_back(std::make_unique<T>());
    return FItens.back().get();
  }
  // Takes an entry the caller created; the list owns it from now on.
  T* Add(std::unique_ptr<T> Item) {
    FItens.push_back(std::move(Item));
    return FItens.back().get();
  }
  int Count() const { return static_cast<int>(FItens.size()); }
  bool isEmpty() const { return FItens.empty(); }
  T* Items(int Indice) const { return FItens.at(static_cast<size_t>(Indice)).get(); }
  T* operator[](int Indice) const { return Items(Indice); }
  void Delete(int Indice) { FItens.erase(FItens.begin() + Indice); }
  void Clear() { FItens.clear(); }

  auto begin() const { return FItens.begin(); }
  auto end() const { return FItens.end(); }

 private:
  std::vector<std::unique_ptr<T>> FItens;
};
