/*
 * Checks that a glyph takes its object name, console label and icon from the resource type, using
 * five glyphs in one right-to-left row.
 */
#include "features/resources/presentation/widgets/resource_type_glyph.h"

#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>

namespace orvanta {
namespace {

TEST(ResourceTypeGlyph, ShowsTheTypeIconWithConsoleLabelsAndNoPhotoForPlainPaths) {
  QWidget row;
  row.setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QHBoxLayout(&row);
  std::vector<ResourceTypeGlyph*> glyphs;
  for (ResourceType type : {ResourceType::Ps5, ResourceType::Xbox, ResourceType::Billiard, ResourceType::VipRoom,
                            ResourceType::Custom}) {
    // The row is each glyph's parent and deletes it, so the vector keeps plain pointers. Every
    // glyph gets the same local path.
    glyphs.push_back(new ResourceTypeGlyph(type, type == ResourceType::Custom, QStringLiteral("/tmp/x.png"), &row));
    layout->addWidget(glyphs.back());
  }
  layout->addStretch(1);
  testing::saveScreenshot(&row, QStringLiteral("resource_type_glyphs"), QSize(300, 56));
  EXPECT_EQ(glyphs[0]->objectName(), "resource-type-glyph-ps5");
  EXPECT_EQ(glyphs[0]->consoleLabel(), "PS5");
  // Billiard is not a console, so its label is empty.
  EXPECT_EQ(glyphs[2]->consoleLabel(), QString());
  EXPECT_FALSE(glyphs[0]->showsPhoto());  // only managed resource pictures are shown
  // Both board games share one icon.
  EXPECT_EQ(resourceTypeIcon(ResourceType::Domino), resourceTypeIcon(ResourceType::Backgammon));
}

}  // namespace
}  // namespace orvanta
