#include "core/widgets/file_dialog_display_model.h"

#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

namespace orvanta {

namespace {

constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Draws item texts left to right whatever the painter's direction. A painter starts in the
// application's direction, not its widget's, and Qt's "look in" combo draws its path through the
// style with such a painter: in the right-to-left program "/tmp/صور" read "tmp/صور/" although the
// combo itself was set left to right.
class LeftToRightTextStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                    const QString& text, QPalette::ColorRole textRole) const override {
    const Qt::LayoutDirection direction = painter->layoutDirection();
    painter->setLayoutDirection(Qt::LeftToRight);
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    painter->setLayoutDirection(direction);
  }
};

// Draws a file-type filter with its patterns left to right inside the Arabic name: "صور (*.png)"
// read "صور (png.*)", its neutral "(*." taking the line's direction. Qt reads the patterns back from
// the item's text, so only the drawing changes.
class FilterPatternsStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                    const QString& text, QPalette::ColorRole textRole) const override {
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, fileFilterShown(text), textRole);
  }
};

constexpr int kPreferredWidth = 880;
constexpr int kPreferredHeight = 540;
constexpr int kWindowMargin = 24;

}  // namespace

QString fileFilterShown(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  if (open < 0 || !filter.endsWith(QLatin1Char(')'))) return filter;
  return filter.left(open) + leftToRightIsolate(filter.mid(open));
}

QString FileDialogDisplayModel::sizeText(qint64 bytes) {
  const double value = static_cast<double>(bytes);
  if (bytes < 1024) return formatNumber(value) + QStringLiteral(" بايت");
  if (bytes < 1024 * 1024) return formatNumber(value / 1024, 1) + QStringLiteral(" كيلوبايت");
  if (bytes < 1024LL * 1024 * 1024) return formatNumber(value / (1024.0 * 1024), 1) + QStringLiteral(" ميجابايت");
  return formatNumber(value / (1024.0 * 1024 * 1024), 1) + QStringLiteral(" جيجابايت");
}

QVariant FileDialogDisplayModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.column() == kNameColumn) {
    return QIdentityProxyModel::data(index, role);
  }
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (!files) return QIdentityProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  const bool folder = files->isDir(source);
  switch (index.column()) {
    case kSizeColumn: return folder ? QString() : sizeText(files->size(source));
    case kTypeColumn: {
      if (folder) return QStringLiteral("مجلد");
      const QString suffix = files->fileInfo(source).suffix();
      return suffix.isEmpty() ? QStringLiteral("ملف") : QStringLiteral("ملف ") + suffix.toUpper();
    }
    case kDateColumn: {
      const QDateTime modified = files->lastModified(source);
      if (!modified.isValid()) return QString();
      return formatDateTime(DateTime::fromQDateTime(modified).toLocal());
    }
    default: return QIdentityProxyModel::data(index, role);
  }
}

QVariant FileDialogDisplayModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QIdentityProxyModel::headerData(section, orientation, role);
  }
  switch (section) {
    case kNameColumn: return QStringLiteral("الاسم");
    case kSizeColumn: return QStringLiteral("الحجم");
    case kTypeColumn: return QStringLiteral("النوع");
    case kDateColumn: return QStringLiteral("تاريخ التعديل");
    default: return QIdentityProxyModel::headerData(section, orientation, role);
  }
}

QSize fileDialogSize(const QSize& windowSize) {
  QSize area = windowSize;
  if (!area.isValid() || area.isEmpty()) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    area = screen ? screen->availableGeometry().size() : QSize(1366, 768);
  }
  return {qMax(320, qMin(kPreferredWidth, area.width() - 2 * kWindowMargin)),
          qMax(280, qMin(kPreferredHeight, area.height() - 2 * kWindowMargin))};
}

void prepareFileDialog(QFileDialog& dialog, const QWidget* window) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setLayoutDirection(Qt::RightToLeft);
  dialog.setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
  const bool folders = dialog.fileMode() == QFileDialog::Directory;
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("البحث في:"));
  dialog.setLabelText(QFileDialog::FileName, folders ? QStringLiteral("اسم المجلد:") : QStringLiteral("اسم الملف:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("نوع الملفات:"));
  dialog.setLabelText(QFileDialog::Accept, folders ? QStringLiteral("اختيار") : QStringLiteral("فتح"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("إلغاء"));
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setProxyModel(new FileDialogDisplayModel(&dialog));
  const QWidget* root = window ? window->window() : nullptr;
  dialog.resize(fileDialogSize(root ? root->size() : QSize()));
  // Folder paths and file names read left to right inside the Arabic dialog ("/home/…", not "home/…/").
  if (auto* name = dialog.findChild<QWidget*>(QStringLiteral("fileNameEdit"))) name->setLayoutDirection(Qt::LeftToRight);
  if (auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
    lookIn->setLayoutDirection(Qt::LeftToRight);
    // The proxy builds its own base style of the application's kind; the combo owns it.
    auto* style = new LeftToRightTextStyle(QApplication::style()->name());
    style->setParent(lookIn);
    lookIn->setStyle(style);
  }
  if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    auto* style = new FilterPatternsStyle(QApplication::style()->name());
    style->setParent(types);
    types->setStyle(style);
  }
  // Where the platform gives dialog buttons icons, Qt sizes "اختيار" and "إلغاء" for their text
  // alone and the icon cuts them: the buttons show their text only.
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
    for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  }
  // A folder dialog lists folders only: its type row would offer nothing but Qt's own word.
  if (folders) {
    for (const char* name : {"fileTypeLabel", "fileTypeCombo"}) {
      if (auto* part = dialog.findChild<QWidget*>(QString::fromLatin1(name))) part->hide();
    }
  }
  // The places list: the home and documents folders and the folder it opened on, wide enough for
  // their names (Qt's own "Computer" entry would stay English).
  QList<QUrl> places{QUrl::fromLocalFile(QDir::homePath())};
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QDir(documents).exists()) places << QUrl::fromLocalFile(documents);
  const QUrl opened = QUrl::fromLocalFile(dialog.directory().absolutePath());
  if (!places.contains(opened)) places << opened;
  dialog.setSidebarUrls(places);
  if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")); splitter && splitter->count() == 2) {
    // Right to left, Qt's splitter places each part one unit further right than its room (its
    // right edge falls on the splitter's width, not the last unit inside it), so the places list
    // lost its right border at the dialog's edge: one unit of margin on that side takes it back.
    splitter->setContentsMargins(0, 0, 1, 0);
    const int side = qMin(200, dialog.width() / 4);
    splitter->setSizes({side, qMax(0, dialog.width() - side)});
  }
  if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    const QFontMetrics metrics(tree->font());
    // Each column as wide as its longest usual value and its heading, plus the cell's margins.
    const auto fit = [&](int column, const QString& widest) {
      const int heading = metrics.horizontalAdvance(
          FileDialogDisplayModel().headerData(column, Qt::Horizontal).toString());
      header->resizeSection(column, qMax(heading, metrics.horizontalAdvance(widest)) + 28);
    };
    fit(kSizeColumn, QStringLiteral("١٠٢٣٫٩ كيلوبايت"));
    fit(kTypeColumn, QStringLiteral("ملف JPEG"));
    fit(kDateColumn, QStringLiteral("٢٠٢٦/١٢/٣١ ٢٣:٥٩"));
  }
}

}  // namespace orvanta
