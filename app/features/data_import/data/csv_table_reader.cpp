#include "features/data_import/data/csv_table_reader.h"

#include "core/error/exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace orvanta {

namespace {

const QString kNotUtf8Message =
    QStringLiteral("تعذر قراءة الملف. احفظه من Excel بصيغة \"CSV UTF-8\" ثم أعد المحاولة");
const QString kEmptyMessage = QStringLiteral("الملف فارغ. الصف الأول يجب أن يحتوي على عناوين الأعمدة");
const QString kTooManyRowsMessage = QStringLiteral("الملف كبير جداً. الحد الأقصى 10000 صف في المرة الواحدة");
const QString kTooManyBytesMessage = QStringLiteral("الملف كبير جداً. الحد الأقصى لحجم الملف 32 ميجابايت");
const QString kUnreadableMessage = QStringLiteral("تعذر فتح الملف. حاول مرة أخرى");

constexpr std::array<char16_t, 4> kSeparatorCandidates = {u',', u';', u'\t', u'|'};
constexpr int kScoredLines = 10;

[[noreturn]] void refuseTooManyBytes() { throw ValidationException(kTooManyBytesMessage, kImportTooLargeCode); }

bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// The index just past the line end at `i` (CR LF counts as one).
qsizetype skipLineEnd(QStringView text, qsizetype i) {
  if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) return i + 2;
  return i + 1;
}

// The first line of `text` and where the next one starts.
std::pair<QStringView, qsizetype> firstLine(QStringView text) {
  qsizetype end = 0;
  while (end < text.size() && !isLineEnd(text[end])) ++end;
  return {text.left(end), end < text.size() ? skipLineEnd(text, end) : end};
}

// Each line of the first ten adds how often the candidate occurs in it, and 2 more when that
// count is not zero and equals the count of the last line where it occurred.
int separatorScore(QStringView text, QChar candidate) {
  int score = 0;
  int previous = 0;
  qsizetype i = 0;
  for (int line = 0; line < kScoredLines && i < text.size(); ++line) {
    int count = 0;
    while (i < text.size() && !isLineEnd(text[i])) {
      if (text[i] == candidate) ++count;
      ++i;
    }
    if (i < text.size()) i = skipLineEnd(text, i);
    score += count;
    if (count != 0) {
      if (count == previous) score += 2;
      previous = count;
    }
  }
  return score;
}

QString chooseSeparator(QStringView text) {
  std::optional<QChar> best;
  int bestScore = 0;
  for (char16_t candidate : kSeparatorCandidates) {
    if (!text.contains(QChar(candidate))) continue;
    const int score = separatorScore(text, QChar(candidate));
    if (!best || score > bestScore) {
      best = QChar(candidate);
      bestScore = score;
    }
  }
  return QString(best.value_or(QLatin1Char(',')));
}

class CsvSplitter {
 public:
  CsvSplitter(QStringView text, QString separator) : text_(text), separator_(std::move(separator)) {}

  CsvTable split() {
    const qsizetype n = text_.size();
    qsizetype i = 0;
    while (i < n) {
      row_.append(text_[i] == QLatin1Char('"') ? quotedCell(i) : plainCell(i));
      if (i >= n) break;
      if (isSeparatorAt(i)) {
        i += separator_.size();
        if (i >= n) row_.append(QString());  // a separator ends the text: one more, empty cell
        continue;
      }
      i = skipLineEnd(text_, i);
      endRow();
    }
    endRow();
    return std::move(table_);
  }

 private:
  bool isSeparatorAt(qsizetype i) const {
    if (separator_.size() == 1) return text_[i] == separator_.front();
    return text_.mid(i).startsWith(separator_);
  }

  bool endsCellAt(qsizetype i) const { return i >= text_.size() || isSeparatorAt(i) || isLineEnd(text_[i]); }

  QString plainCell(qsizetype& i) const {
    const qsizetype start = i;
    while (!endsCellAt(i)) ++i;
    return text_.mid(start, i - start).trimmed().toString();
  }

  // From the opening quote at `i`. The closing quote is the one followed by a separator, a line
  // end or the end of the text; an unclosed cell keeps the rest of the text.
  QString quotedCell(qsizetype& i) const {
    QString value;
    ++i;
    while (i < text_.size()) {
      const QChar c = text_[i];
      if (c == QLatin1Char('"')) {
        if (i + 1 < text_.size() && text_[i + 1] == QLatin1Char('"')) {
          value += c;
          i += 2;
          continue;
        }
        if (endsCellAt(i + 1)) {
          ++i;
          break;
        }
      }
      value += c;
      ++i;
    }
    return value.trimmed();
  }

  void endRow() {
    bool blank = true;
    for (const QString& cell : row_) {
      if (!cell.isEmpty()) {
        blank = false;
        break;
      }
    }
    if (!blank) {
      table_.push_back(std::move(row_));
      if (table_.size() > static_cast<size_t>(kMaxImportDataRows) + 1) {
        throw ValidationException(kTooManyRowsMessage, kImportTooLargeCode);
      }
    }
    row_ = QStringList();
  }

  QStringView text_;
  QString separator_;
  QStringList row_;
  CsvTable table_;
};

}  // namespace

CsvTable readCsvTable(const QByteArray& bytes) {
  if (bytes.size() > kMaxImportFileBytes) refuseTooManyBytes();
  QByteArrayView content(bytes);
  if (content.startsWith("\xEF\xBB\xBF")) content = content.sliced(3);
  // Stateless: a sequence cut off at the end is an error too. A second byte-order mark is data.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString text = decoder.decode(content);
  if (decoder.hasError()) throw ValidationException(kNotUtf8Message, kImportNotUtf8Code);

  QStringView body(text);
  QString separator;
  const auto [line, next] = firstLine(body);
  if (line.startsWith(QLatin1String("sep="))) {
    // The separator as named, without white space around it; one that is itself white space
    // ("sep=" and a tab), which trimming would lose, keeps all but the blanks around it.
    const QStringView named = line.mid(4);
    separator = named.trimmed().toString();
    if (separator.isEmpty()) {
      qsizetype from = 0;
      qsizetype to = named.size();
      while (from < to && named[from] == QLatin1Char(' ')) ++from;
      while (to > from && named[to - 1] == QLatin1Char(' ')) --to;
      separator = (from < to ? named.mid(from, to - from) : named).toString();
    }
    body = body.mid(next);
  }
  if (separator.isEmpty()) separator = chooseSeparator(body);

  CsvTable table = CsvSplitter(body, separator).split();
  if (table.empty()) throw ValidationException(kEmptyMessage, kImportEmptyCode);
  return table;
}

QByteArray readImportFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) throw ValidationException(kUnreadableMessage, kImportFileUnreadableCode);
  if (info.size() > kMaxImportFileBytes) refuseTooManyBytes();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw ValidationException(kUnreadableMessage, kImportFileUnreadableCode);
  // One byte more than allowed tells a file that grew since its size was read.
  const QByteArray bytes = file.read(kMaxImportFileBytes + 1);
  if (file.error() != QFileDevice::NoError) throw ValidationException(kUnreadableMessage, kImportFileUnreadableCode);
  if (bytes.size() > kMaxImportFileBytes) refuseTooManyBytes();
  return bytes;
}

}  // namespace orvanta
