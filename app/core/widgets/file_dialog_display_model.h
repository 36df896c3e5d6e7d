#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace orvanta {

// What Qt's file dialog shows of each file, in the program's own forms: Arabic column headings,
// "مجلد" for a folder, sizes and dates in Arabic-Indic digits (Qt writes them in the system
// locale, which on this computer is English). Only the shown text changes; sorting still reads
// Qt's own values.
class FileDialogDisplayModel : public QIdentityProxyModel {
  Q_OBJECT

 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role = Qt::DisplayRole) const override;

  // "١٢ بايت", "٣٫٤ كيلوبايت", "١٫٢ ميجابايت", "٢٫٠ جيجابايت".
  [[nodiscard]] static QString sizeText(qint64 bytes);
};

// Readies Qt's (non-native) file dialog the program opens: right to left, Arabic labels and
// buttons, the detail view through FileDialogDisplayModel with its columns wide enough for
// their values, and a size that shows them whole within `window` (24 units inside its edges).
void prepareFileDialog(QFileDialog& dialog, const QWidget* window);

// A file-type filter as the dialog draws it: its patterns in a left-to-right isolate ("صور ⁦(*.png)⁩").
[[nodiscard]] QString fileFilterShown(const QString& filter);

// The size prepareFileDialog gives a dialog over a window of `windowSize` (none: the screen).
[[nodiscard]] QSize fileDialogSize(const QSize& windowSize);

}  // namespace orvanta
