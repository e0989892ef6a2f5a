/*
 * Checks the way from a material file to the text shown for its parts: ReadSuitConfig builds the
 * parts, PartEntriesOf turns pointers to them into entries with fields and visibility, and
 * PartTypeLabel writes the fields as a label. The part kinds are registered before a file is read.
 * One test reads sample materials, the other a plist it writes itself.
 */
#include "app/view/PartEntries.h"

#include <gtest/gtest.h>

#include <fstream>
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
        {"colour_filter", "静态: golden_hour.png, 叠加("},  // a colour mix through its lookup picture
        {"screen_frame_animation", "动画"},
    };
    for (const Case& c : cases) {
        SuitFlags flags;
        const std::string path = std::string(OV_SOURCE_ROOT) + "/samples/materials/" + c.material + "/material.plist";
        PartList parts = ReadSuitConfig(OVPathHelper(path), &flags);
        ASSERT_EQ(parts.size(), 1u) << path;
        parts[0]->SetVisible(false);
        // The null pointer adds no entry: two pointers go in and one entry comes out.
        const std::vector<PartListEntry> entries = PartEntriesOf({parts[0].get(), nullptr});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FALSE(entries[0].visible);
        // Searching back from position 0 can match only at the start, so the label may go on after
        // the expected text.
        EXPECT_EQ(PartTypeLabel(entries[0].fields).rfind(c.label, 0), 0u)
            << c.material << ": " << PartTypeLabel(entries[0].fields);
    }
}

TEST(PartEntriesTest, FaceBeautifyShowsStrengthInPercentAndType) {
    ASSERT_TRUE(RegisterAllPartKinds());
    const std::string path = std::string(OV_TEST_OUTPUT_DIR) + "/part_entries_beautify.plist";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict><key>FacePart</key><array>
<dict><key>Type</key><string>FaceBeautify</string><key>Degree</key><string>50</string><key>FBType</key><string>1</string></dict>
</array></dict></array></plist>
)";
    SuitFlags flags;
    PartList parts = ReadSuitConfig(OVPathHelper(path), &flags);
    ASSERT_EQ(parts.size(), 1u);
    const std::vector<PartListEntry> entries = PartEntriesOf({parts[0].get()});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].visible);
    EXPECT_EQ(PartTypeLabel(entries[0].fields), "美颜: 力度(50), 类型(1)");
}

}  // namespace
}  // namespace Orvix
