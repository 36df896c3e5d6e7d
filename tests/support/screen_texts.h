#pragma once

#include "core/widgets/app_text.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace orvanta::testing {

// The texts a screen shows under `root`: its texts, labels, buttons, choice lists and the cells
// and headings of its item models.
inline QStringList screenTexts(const QWidget* root) {
  QStringList texts;
  for (const AppText* t : root->findChildren<AppText*>()) texts << t->text();
  for (const QLabel* l : root->findChildren<QLabel*>()) texts << l->text();
  for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) texts << b->text() << b->toolTip();
  for (const QComboBox* c : root->findChildren<QComboBox*>()) {
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  }
  for (const QAbstractItemModel* m : root->findChildren<QAbstractItemModel*>()) {
    for (int c = 0; c < m->columnCount(); ++c) texts << m->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < m->rowCount(); ++r) {
      for (int c = 0; c < m->columnCount(); ++c) texts << m->data(m->index(r, c)).toString();
    }
  }
  return texts;
}

}  // namespace orvanta::testing
