#pragma once

#include <QWidget>

namespace orvanta {

// The brand mark: "assets/brand/orvanta_icon_small.png" as a square, hidden from assistive
// technology.
class OrvantaMark : public QWidget {
  Q_OBJECT
 public:
  explicit OrvantaMark(int size = 28, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Decodes the brand mark's image, from any thread, so that the first mark painted finds it decoded.
void preloadBrandMark();

// The full logo: "assets/brand/orvanta_lockup.png" stretched to width by width × 1.04, labelled
// "Orvanta".
class OrvantaLogo : public QWidget {
  Q_OBJECT
 public:
  explicit OrvantaLogo(int width = 160, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvanta
