#pragma once

#include "core/widgets/card_grid_view.h"
#include "core/widgets/dense_list_view.h"

#include <QWidget>

#include <optional>

namespace orvanta::testing {

// What a test found by key under `root` when the rows were widgets, now in the kit's painted
// lists: the piece keyed `key` (a row's, a text's, a badge's, a button's key with the row's id) in
// a shown list, its rect mapped to `root`.
// The lists are the kit's DenseListView and CardGridView.
struct ListPartFound {
  QAbstractScrollArea* view = nullptr;
  DenseListView::PartHit hit;
  QRect rectInRoot;
};

template <class View>
std::optional<ListPartFound> listPartIn(QWidget* root, const QString& key) {
  for (View* view : root->findChildren<View*>()) {
    if (!view->isVisible()) continue;
    if (std::optional<DenseListView::PartHit> hit = view->findPart(key)) {
      return ListPartFound{view, *hit, QRect(view->viewport()->mapTo(root, hit->rect.topLeft()), hit->rect.size())};
    }
  }
  return std::nullopt;
}

inline std::optional<ListPartFound> listPart(QWidget* root, const QString& key) {
  if (std::optional<ListPartFound> found = listPartIn<DenseListView>(root, key)) return found;
  return listPartIn<CardGridView>(root, key);
}

// Clicks the piece keyed `key` as the pointer would; false when no shown list holds it.
inline bool clickListPart(QWidget* root, const QString& key) {
  const std::optional<ListPartFound> found = listPart(root, key);
  if (!found) return false;
  if (auto* list = qobject_cast<DenseListView*>(found->view)) return list->clickPart(key);
  return static_cast<CardGridView*>(found->view)->clickPart(key);
}

}  // namespace orvanta::testing
