#pragma once

#include "core/widgets/dense_list_view.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <optional>
#include <unordered_map>
#include <vector>

namespace orvanta {

struct CardGridGeometry {
  int minimumCardWidth = 160;  // a column every minimumCardWidth + gap units, 1 to maxColumns
  int maxColumns = 8;
  int cardHeight = 112;
  int gap = 8;
  int padding = 10;
};

// Paints a DenseListModel's rows as cards in as many equal columns as the width carries, only the
// cards in view, each `cardHeight` tall with `gap` around: the row's first leading piece (a
// thumbnail) at the card's top start with the title beside it on up to titleMaxLines lines, and
// along the bottom its facts, the first at the start and the others at the end. Facts that do
// not all fit on one line go one under another, each whole. A card highlights under the pointer
// and a click runs the row's onTap (and cardActivated). The cards take no keyboard focus: a
// field beside them (a barcode field) keeps it.
class CardGridView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using Geometry = CardGridGeometry;

  explicit CardGridView(Geometry geometry = {}, QWidget* parent = nullptr);
  ~CardGridView() override;

  void setModel(DenseListModel* model);
  [[nodiscard]] DenseListModel* model() const { return model_; }
  [[nodiscard]] static int columnCount(int width, const Geometry& geometry);
  [[nodiscard]] int columns() const;

  // A card's box in the viewport, the card at a point (-1: none), the cards the last paint drew.
  [[nodiscard]] QRect cardRect(int index) const;
  [[nodiscard]] int cardAt(const QPoint& point) const;
  [[nodiscard]] std::pair<int, int> paintedCards() const { return painted_; }
  [[nodiscard]] qint64 cardBuilds() const { return builds_; }
  void scrollToCard(int index);

  // The piece keyed `key` (the card's key, its title's or a fact's, with the id); as DenseListView.
  [[nodiscard]] std::optional<DenseListView::PartHit> findPart(const QString& key) const;
  [[nodiscard]] std::optional<DenseListView::PartHit> findPart(int index, const QString& key) const;
  bool clickPart(const QString& key);

 signals:
  void cardActivated(int index, const QString& id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Placed {
    enum class What { title, fact, leading };
    What what = What::title;
    const ListPart* part = nullptr;
    QRectF rect;
    int maxLines = 1;
  };
  void modelReset();
  void cardsChanged(int first, int last);
  [[nodiscard]] const DenseListRow& built(int index) const;
  [[nodiscard]] std::vector<Placed> layoutOf(const DenseListRow& card, const QRect& box) const;
  void paintCard(QPainter& painter, int index, const QRect& box) const;
  void updateScrollBar();
  void updateCard(int index);

  Geometry geometry_;
  QPointer<DenseListModel> model_;
  std::vector<QMetaObject::Connection> connections_;
  mutable std::unordered_map<int, DenseListRow> built_;
  mutable qint64 builds_ = 0;
  int hovered_ = -1;
  int pressed_ = -1;
  std::pair<int, int> painted_{-1, -1};
  ListImageCache* images_;
};

}  // namespace orvanta
