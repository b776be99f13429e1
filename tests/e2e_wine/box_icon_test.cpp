// The icon of each kind of box: information (64) or stop (16). These tests have a Wine session
// and screen of their own and run one after another, since the probe tells an icon by the pixels
// on the screen, where the boxes of other tests would stand in the way.
#include "wine_harness.h"

namespace quibex::wine {
namespace {

struct IconCase {
  const char* name;
  const char* list;  // the downloader's list; none: no downloader
  std::u16string arguments;
  const char* title;
  const char* icon;
};

void PrintTo(const IconCase& testCase, std::ostream* out) { *out << testCase.name; }

const IconCase kIconCases[] = {
    {"help", "", u"help", "help", "information"},
    {"invalid_arguments", "", u"APP1", "critical", "hand"},
    {"new_version", "APP1,2.0\r\n", u"APP1 1.0", "information", "information"},
    {"other_failure", "APP1", u"APP1 1.0", "error", "hand"},
    {"uncaught_failure", nullptr, u"APP1 1.0", "quibex", "hand"},
};

class BoxIcons : public WineTest, public ::testing::WithParamInterface<IconCase> {
 protected:
  const char* sessionName() const override { return "icon_session"; }
};

TEST_P(BoxIcons, ShowTheStyleIcon) {
  if (GetParam().list != nullptr) provideDownloader(std::string(GetParam().list));
  BoxProbe& probe = startQuibex(GetParam().arguments);
  const Outcome shown = probe.waitBox();
  ASSERT_TRUE(shown.box);
  EXPECT_EQ(encodeUtf8(shown.box->title), GetParam().title);
  EXPECT_EQ(shown.box->icon, GetParam().icon);
  probe.pressOk();
  EXPECT_TRUE(probe.waitExit().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxIcons, ::testing::ValuesIn(kIconCases),
                         [](const ::testing::TestParamInfo<IconCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quibex::wine
