#pragma once

#include "core/theme/app_text_styles.h"
#include "features/reports/presentation/widgets/report_page_content.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// The cells of a report table as a model: one row per data row, one column per heading. A cell's
// display text is what the table shows (a numeric cell's number isolated left to right, its
// " ج.م" ending kept apart), its tooltip the full text of a first-column cell, its alignment the
// start of the cell or, in a numeric column, its end; kLineLimitRole is the most lines the text
// may take (0: as many as it needs). The heading row is the horizontal header.
//
// Columns after the first whose every non-empty cell is a number text are numeric; they are
// worked out once, when the model is made.
class ReportTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kLineLimitRole = Qt::UserRole + 1;

  explicit ReportTableModel(ReportTableContent content, QObject* parent = nullptr);

  // A sign, digits (ASCII or Arabic-Indic) with "," "." "٬" "٫", and optionally "%", "٪" or
  // "ج.م", white space allowed between them, and nothing else.
  [[nodiscard]] static bool isNumericCell(QStringView text);
  // Whether `column` (never the first) holds numbers only, ignoring empty cells; a column of
  // empty cells is not numeric.
  [[nodiscard]] static bool isNumericColumn(const QList<QStringList>& rows, int column);

  [[nodiscard]] const ReportTableContent& content() const { return content_; }
  [[nodiscard]] bool isNumericColumn(int column) const { return numeric_.value(column); }
  // The text of the cell as stored, empty past the end of a short row.
  [[nodiscard]] QString rawText(int row, int column) const;
  // The text the cell shows.
  [[nodiscard]] QString shownText(int row, int column) const;
  [[nodiscard]] int lineLimit(int column) const;
  [[nodiscard]] Qt::Alignment alignment(int column) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role = Qt::DisplayRole) const override;

 private:
  ReportTableContent content_;
  QList<bool> numeric_;
};

// Draws a table model as the report tables look: the heading row on a light fill in small
// semibold grey, then every data row under a thin divider, in regular 14 text with tabular
// figures; padding 12 by 8 around a row's cells and 8 between them, the first column taking 3
// parts of the width and every other column 2; texts right to left, aligned and cut to their
// model's line limits. Its height is that of all its rows at its width, each row as tall as its
// tallest cell, so it can stand at full length inside a page that scrolls; a paint draws only the
// rows inside the painted area, and the texts' widths are measured once per model, so a long
// table costs its rows' data and no widget per cell. A first-column cell's tooltip shows on hover.
//
// The line limit and the alignment are read per column from the model's first row (the heading's
// alignment from the header).
class ReportTableView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCellPadH = 12;
  static constexpr int kCellPadV = 8;
  static constexpr int kCellGap = 8;

  [[nodiscard]] static TextStyle headingStyle();
  [[nodiscard]] static TextStyle cellStyle();

  // What one cell shows at the view's current width.
  struct Cell {
    QString text;
    QString toolTip;
    Qt::Alignment alignment;  // the side it sits on: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    int maxLines = 1;         // 0: as many as it needs
    int lines = 1;            // the lines it takes
    bool elided = false;
    QRect rect;  // the cell's box in the view, padding excluded
  };

  explicit ReportTableView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model);
  [[nodiscard]] QAbstractItemModel* model() const { return model_; }

  // `row` -1 is the heading row; none outside the table.
  [[nodiscard]] std::optional<Cell> cell(int row, int column) const;
  // The data row at `y` of the view (-1 on the heading or outside), and a data row's box with its
  // divider.
  [[nodiscard]] int rowAt(int y) const;
  [[nodiscard]] QRect rowRect(int row) const;
  // The first and last data rows the last paint drew; (-1, -1) when it drew none.
  [[nodiscard]] std::pair<int, int> paintedRows() const { return painted_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Span {
    int x = 0;
    int width = 0;
  };
  [[nodiscard]] int rows() const;
  [[nodiscard]] int columns() const;
  void modelChanged();
  void readColumns() const;
  void measure() const;
  void layOut(int width) const;
  [[nodiscard]] std::vector<Span> spans(int width) const;
  [[nodiscard]] int lineCount(int row, int column, int width) const;
  [[nodiscard]] float naturalWidth(int row, int column, size_t cell) const;
  [[nodiscard]] int columnAt(int x) const;
  [[nodiscard]] QString text(int row, int column) const;
  void paintCell(QPainter& painter, const QFont& font, const TextStyle& style, int row, int column,
                 const QRect& box) const;

  QPointer<QAbstractItemModel> model_;
  std::vector<QMetaObject::Connection> connections_;
  // Per column: its line limit and alignment, read once per model.
  mutable bool columnsRead_ = false;
  mutable std::vector<int> lineLimits_;
  mutable std::vector<Qt::Alignment> alignments_;
  mutable std::vector<Qt::Alignment> headingAlignments_;
  // Every cell that may take more than one line (by row, then by such column): a bound its
  // one-line width stays under, from its characters' own advances, or -1 when its text breaks a
  // line of its own (worked out once per model); and its one-line width itself, shaped only when
  // the bound does not settle whether it fits (-2 until then). Shaping every row's text made a
  // long table slow to show.
  mutable bool measured_ = false;
  mutable std::vector<int> multiLineColumns_;
  mutable std::vector<float> widthBounds_;
  mutable std::vector<float> naturalWidths_;
  // The rows laid out at `laidOutWidth_`: the top of each data row's divider, and the end.
  mutable int laidOutWidth_ = -1;
  mutable std::vector<int> tops_;
  std::pair<int, int> painted_{-1, -1};
};

}  // namespace orvanta
