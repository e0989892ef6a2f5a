#include "app/view/PartEntries.h"

#include <gtest/gtest.h>

#include <string>

#include "app/controllers/PartTypeLabel.h"
#include "config/OVPathHelper.h"
#include "engine/MaterialConfig.h"
#include "parts/PartKinds.h"

namespace Orvix {
namespace {

TEST(PartEntriesTest, SampleMaterialPartsAreLabelledByKind) {
    ASSERT_TRUE(RegisterAllPartKinds());
    struct Case { const char* material; std::string label; };
    const Case cases[] = {
        {"face_sticker", "静态: glasses.png, 叠加(0), 定位(0)"},
        {"colour_filter", "静态: "},  // a colour mix: no texture file
        {"screen_frame_animation", "动画: "},
    };
    for (const Case& c : cases) {
        SuitFlags flags;
        const std::string path = std::string(OV_SOURCE_ROOT) + "/samples/materials/" + c.material + "/material.plist";
        PartList parts = ReadSuitConfig(OVPathHelper(path), &flags);
        ASSERT_EQ(parts.size(), 1u) << path;
        parts[0]->SetVisible(false);
        const std::vector<PartListEntry> entries = PartEntriesOf({parts[0].get(), nullptr});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FALSE(entries[0].visible);
        EXPECT_EQ(PartTypeLabel(entries[0].fields).rfind(c.label, 0), 0u)
            << c.material << ": " << PartTypeLabel(entries[0].fields);
    }
}

}  // namespace
}  // namespace Orvix
