// The second baseline of the start-up benchmark: one plain window that does by hand the text work
// of one of Orvanta's first screens. It registers the Cairo files the program registers before its
// first screen, then draws that screen's texts at the same sizes and weights with QPainter, right
// to left, and quits once the window has painted for the first time. Its one argument names the
// screen: "first-admin" (the default: brand, title, subtitle, note, field labels, placeholder,
// button, footer) or "sign-in" (brand, title, subtitle, field labels, button, footer).

#include "quit_on_first_paint.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <array>
#include <cstdio>
#include <vector>

namespace {

// The weights the program registers before its first screen; the rest wait for its first paint.
constexpr std::array kCairoFiles{"Cairo_500Medium.ttf", "Cairo_600SemiBold.ttf", "Cairo_700Bold.ttf",
                                 "Cairo_800ExtraBold.ttf"};

QString fontsFolder() {
  const QByteArray fromEnv = qgetenv("ORVANTA_FONTS_DIR");
  return fromEnv.isEmpty() ? QStringLiteral(ORVANTA_FONTS_DIR) : QString::fromLocal8Bit(fromEnv);
}

struct Text {
  QString text;
  qreal pixelSize;
  int weight;
  Qt::LayoutDirection direction = Qt::RightToLeft;
};

// The screens' texts as the program styles them (logical pixels, CSS weights).
std::vector<Text> firstAdminTexts() {
  return {
      {QStringLiteral("Orvanta"), 15, 700, Qt::LeftToRight},
      {QStringLiteral("إعداد حساب المسؤول"), 22, 800},
      {QStringLiteral("حساب محلي لإدارة النظام"), 11.5, 500},
      {QStringLiteral("أنشئ حساب مسؤول محلي لإدارة التطبيق على هذا الجهاز"), 14, 500},
      {QStringLiteral("اسم المستخدم"), 12, 600},
      {QStringLiteral("admin"), 14, 500, Qt::LeftToRight},
      {QStringLiteral("كلمة المرور"), 12, 600},
      {QStringLiteral("تأكيد كلمة المرور"), 12, 600},
      {QStringLiteral("إنشاء الحساب"), 14, 700},
      {QStringLiteral("إعداد أول تشغيل للتطبيق"), 11.5, 500},
  };
}

std::vector<Text> signInTexts() {
  return {
      {QStringLiteral("Orvanta"), 15, 700, Qt::LeftToRight},
      {QStringLiteral("تسجيل الدخول"), 22, 800},
      {QStringLiteral("Orvanta لإدارة صالات الألعاب"), 11.5, 500},
      {QStringLiteral("اسم المستخدم"), 12, 600},
      {QStringLiteral("كلمة المرور"), 12, 600},
      {QStringLiteral("دخول النظام"), 14, 700},
      {QStringLiteral("الدخول مخصص للمستخدمين المصرح لهم فقط"), 11.5, 500},
  };
}

QFont fontOf(const Text& text) {
  QFont font;
  font.setFamilies({QStringLiteral("Cairo"), QStringLiteral("Noto Sans Arabic")});
  font.setPointSizeF(text.pixelSize * 72.0 / 96.0);
  font.setWeight(static_cast<QFont::Weight>(text.weight));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

class SameTextWindow : public QuitOnFirstPaint {
 public:
  explicit SameTextWindow(std::vector<Text> texts) : texts_(std::move(texts)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf6, 0xf7, 0xf9));
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0x1f, 0x23, 0x28));
    const int column = 420;
    QRectF line((width() - column) / 2.0, 160, column, 0);
    for (const Text& text : texts_) {
      painter.setFont(fontOf(text));
      painter.setLayoutDirection(text.direction);
      const qreal height = painter.fontMetrics().height() + 12;
      line.setHeight(height);
      painter.drawText(line, Qt::AlignVCenter | Qt::AlignRight | Qt::TextWordWrap, text.text);
      line.translate(0, height + 8);
    }
  }

 private:
  std::vector<Text> texts_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString screen = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("first-admin");
  if (screen != QLatin1String("first-admin") && screen != QLatin1String("sign-in")) {
    std::fprintf(stderr, "same_text_window: the screen is first-admin or sign-in\n");
    return 2;
  }
  const QDir folder(fontsFolder());
  for (const char* file : kCairoFiles) {
    if (QFontDatabase::addApplicationFont(folder.filePath(QLatin1String(file))) < 0) return 1;
  }
  SameTextWindow window(screen == QLatin1String("sign-in") ? signInTexts() : firstAdminTexts());
  window.setWindowTitle(QStringLiteral("Orvanta"));
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
