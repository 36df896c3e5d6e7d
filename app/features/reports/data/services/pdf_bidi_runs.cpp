#include "features/reports/data/services/pdf_bidi_runs.h"

namespace orvanta {

namespace {

bool isLeftToRightChar(QChar c) {
  const QChar::Direction d = c.direction();
  return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
}

bool isRightToLeftChar(QChar c) {
  const QChar::Direction d = c.direction();
  return d == QChar::DirR || d == QChar::DirAL;
}

}  // namespace

std::vector<BidiRun> bidiRunsOf(const QString& text) {
  std::vector<BidiRun> runs;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto push = [&](qsizetype from, qsizetype to, bool ltr) {
    if (to <= from) return;
    if (!runs.empty() && runs.back().leftToRight == ltr) {
      runs.back().text += text.mid(from, to - from);
    } else {
      runs.push_back({text.mid(from, to - from), ltr});
    }
  };
  qsizetype rtlStart = 0;
  while (i < n) {
    // A left-to-right run starts at a Latin letter or digit, or at a minus sign before a digit.
    qsizetype start = -1;
    if (isLeftToRightChar(text[i])) {
      start = i;
    } else if (text[i] == QLatin1Char('-')) {
      qsizetype k = i + 1;
      while (k < n && text[k] == QLatin1Char(' ')) ++k;
      if (k < n && text[k].isDigit()) start = i;
    }
    if (start < 0) {
      ++i;
      continue;
    }
    // It goes on over separators as long as another Latin letter or digit follows before any
    // right-to-left letter.
    qsizetype end = i + 1;
    qsizetype k = end;
    while (k < n) {
      if (isLeftToRightChar(text[k])) {
        end = ++k;
      } else if (isRightToLeftChar(text[k])) {
        break;
      } else {
        ++k;
      }
    }
    push(rtlStart, start, false);
    push(start, end, true);
    rtlStart = i = end;
  }
  push(rtlStart, n, false);
  return runs;
}

}  // namespace orvanta
