/*
 * Turns the polled state of a running restore into an Arabic progress window. One plain function
 * maps a reading to a status line, a step index and an optional percent, with no widget involved.
 * The constructor builds the widgets once with empty texts, then a timer calls the refresh, which
 * takes a new reading and rewrites texts, bar and step styles from it. The window only reads the
 * shared progress, so the work that fills it needs no knowledge of the screen.
 */
#include "main/restore_progress_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// The pre-restore copy's three stages share its bar: SQLite's copy of the file, the archive
// written from it, the archive read back and checked.
constexpr int kArchiveStart = 50;
// The copy runs from 0 to 50 on the bar and the archive from 50 to 90; the check stands still at
// 90.
constexpr int kCheckStart = 90;

// Maps a fraction of one stage onto its part of the bar: 0.5 of the archive gives 50 + 0.5 * 40 =
// 70. A stage that has no fraction yet counts as 0 and shows its start. The result stays between
// the two bounds only for fractions from 0 to 1.
int scaled(const std::optional<double>& fraction, int from, int to) {
  return from + static_cast<int>(std::lround(fraction.value_or(0.0) * (to - from)));
}

// The order is tied to the step numbers returned below, and the count to the array of step labels:
// refresh() uses one index for both.
const std::array<QString, 3> kSteps = {QStringLiteral("نسخة أمان من بياناتك الحالية"), QStringLiteral("تبديل ملف البيانات"),
                                       QStringLiteral("فحص البيانات المستعادة")};

}  // namespace

// A view without a percent hides the bar, so only the three stages of the pre-restore copy give
// one. The switch has no default; a new stage needs its own case here.
RestoreProgressView restoreProgressView(const RestoreProgressReading& reading) {
  switch (reading.stage) {
    case RestoreStartStage::preparing: return {QStringLiteral("جارٍ التحضير للاستعادة..."), 0, std::nullopt};
    case RestoreStartStage::recoveryCopy:
      return {QStringLiteral("جارٍ نسخ بياناتك الحالية..."), 0, scaled(reading.fraction, 0, kArchiveStart)};
    case RestoreStartStage::recoveryArchive:
      return {QStringLiteral("جارٍ كتابة نسخة الأمان..."), 0, scaled(reading.fraction, kArchiveStart, kCheckStart)};
    case RestoreStartStage::recoveryCheck: return {QStringLiteral("جارٍ التحقق من نسخة الأمان..."), 0, kCheckStart};
    case RestoreStartStage::swap: return {QStringLiteral("جارٍ تبديل ملف البيانات..."), 1, std::nullopt};
    case RestoreStartStage::check: return {QStringLiteral("جارٍ فحص البيانات المستعادة..."), 2, std::nullopt};
    // The rollback has no line of its own among the steps. It stays on index 2, and the status
    // line alone tells that the data is being put back.
    case RestoreStartStage::rollback:
      return {QStringLiteral("تعذّر إكمال الاستعادة. جارٍ إرجاع بياناتك كما كانت..."), 2, std::nullopt};
  }
  // Reached only with a value outside the listed stages: empty status, first step, no percent.
  return {};
}

RestoreProgressScreen::RestoreProgressScreen(std::shared_ptr<const RestoreProgress> progress, QWidget* parent)
    : QWidget(parent), progress_(std::move(progress)) {
  setObjectName(QStringLiteral("restore-progress-screen"));
  setLayoutDirection(Qt::RightToLeft);

  auto* spinner = new Spinner(40, 3.0);
  spinner->setObjectName(QStringLiteral("restore-progress-spinner"));

  auto* title = new AppText(QStringLiteral("جارٍ استعادة النسخة الاحتياطية"),
                            TextStyle{20, 700, 1.4, AppTextStyles::body().color, false});
  title->setObjectName(QStringLiteral("restore-progress-title"));
  title->setAlignment(Qt::AlignHCenter);
  title->setMaxLines(0);
  title->setHeading(true);

  status_ = new AppText(QString(), AppTextStyles::body().withSize(15));
  status_->setObjectName(QStringLiteral("restore-progress-status"));
  status_->setAlignment(Qt::AlignHCenter);
  status_->setMaxLines(0);

  bar_ = new LinearProgress;
  bar_->setObjectName(QStringLiteral("restore-progress-bar"));
  bar_->setFixedHeight(6);
  percent_ = new AppText(QString(), AppTextStyles::body().withSize(13).withTabularFigures());
  percent_->setObjectName(QStringLiteral("restore-progress-percent"));
  // The bar takes the rest of the row, so a fixed minimum here and digits of equal width keep its
  // length steady while the number grows from 9 to 10.
  percent_->setMinimumWidth(48);
  auto* barRow = new QHBoxLayout;
  barRow->setSpacing(12);
  barRow->addWidget(bar_, 1, Qt::AlignVCenter);
  barRow->addWidget(percent_, 0, Qt::AlignVCenter);

  auto* stepsColumn = new QVBoxLayout;
  stepsColumn->setSpacing(6);
  for (size_t i = 0; i < steps_.size(); ++i) {
    steps_[i] = new AppText(QString(), AppTextStyles::body().withSize(14));
    steps_[i]->setObjectName(QStringLiteral("restore-progress-step-%1").arg(i));
    stepsColumn->addWidget(steps_[i]);
  }

  auto* note = new AppText(QStringLiteral("لا تغلق ") + leftToRightIsolate(QStringLiteral("Orvanta")) +
                               QStringLiteral(" ولا تطفئ الجهاز حتى تكتمل الاستعادة. قد تستغرق بضع دقائق إذا كانت البيانات كبيرة."),
                           AppTextStyles::captionMuted().withSize(13));
  note->setObjectName(QStringLiteral("restore-progress-note"));
  note->setAlignment(Qt::AlignHCenter);
  note->setMaxLines(0);

  auto* column = new QWidget;
  column->setMaximumWidth(520);
  auto* inner = new QVBoxLayout(column);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(16);
  inner->addWidget(spinner, 0, Qt::AlignHCenter);
  inner->addWidget(title);
  inner->addWidget(status_);
  inner->addLayout(barRow);
  inner->addSpacing(8);
  inner->addLayout(stepsColumn);
  inner->addSpacing(8);
  inner->addWidget(note);

  // Centred by stretches, not by alignment: an aligned widget gets its size hint's height, too
  // short for lines that wrap at the column's real width.
  auto* centred = new QHBoxLayout;
  centred->addStretch();
  centred->addWidget(column, 1);
  centred->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addStretch();
  layout->addLayout(centred);
  layout->addStretch();

  // A child of the screen, so the timer ends with it and cannot call refresh() on a destroyed
  // window.
  timer_ = new QTimer(this);
  timer_->setInterval(200);
  connect(timer_, &QTimer::timeout, this, &RestoreProgressScreen::refresh);
  timer_->start();
  // The timer first fires after 200 ms; without this call the window would open with empty lines
  // and a bar not yet set.
  refresh();
}

// Takes one reading and derives everything from it, so the status, the bar and the steps agree
// even if the work moves on meanwhile.
void RestoreProgressScreen::refresh() {
  const RestoreProgressView view = restoreProgressView(progress_->read());
  status_->setText(view.status);
  bar_->setVisible(view.percent.has_value());
  percent_->setVisible(view.percent.has_value());
  if (view.percent) {
    bar_->setValue(*view.percent);
    percent_->setText(formatPercent(*view.percent));
  }
  for (int i = 0; i < static_cast<int>(steps_.size()); ++i) {
    const bool done = i < view.step;
    const bool running = i == view.step;
    QString text = toArabicDigits(QString::number(i + 1)) + QStringLiteral(". ") + kSteps[static_cast<size_t>(i)];
    if (done) text += QStringLiteral(" — تم");
    steps_[static_cast<size_t>(i)]->setText(text);
    // Built from the base style each time, so the bold of a step that was running does not stay
    // once it is done.
    TextStyle style = AppTextStyles::body().withSize(14);
    if (done) style = style.withColor(AppColors::success);
    if (running) style = style.withWeight(700);
    if (!done && !running) style = style.withColor(AppColors::textMuted);
    steps_[static_cast<size_t>(i)]->setStyle(style);
  }
}

}  // namespace orvanta
