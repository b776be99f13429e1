// The real quibex-list and the files a publisher hands over: --set, --remove and --sign keep the
// list's and the signature's owner, group and mode, and leave a symbolic link, a read-only file
// and a file whose owner cannot be kept as they are; a --remove that changes nothing writes
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checker_run.h"

namespace quibex::checker {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

const std::string kList = "Editor,3.2.1\r\nViewer,1.0\r\n";

struct stat statusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A key pair as the guide makes it, key.pem and key.pub.pem, outside the folder under test.
class KeptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other owners to try with";
    keys = fs::path(::testing::TempDir()) / ("quibex-kept-keys-" + std::to_string(getpid()));
    fs::create_directories(keys);
    ASSERT_EQ(std::system(("cd '" + keys.string() +
                           "' && openssl ecparam -name prime256v1 -genkey -noout -out key.pem")
                              .c_str()),
              0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(keys, ignored);
  }

  // The commands that replace kez.csv or kez.csv.sig, and the name that each writes.
  struct Command {
    const char* name;
    std::vector<std::string> arguments;
    std::string written;
  };
  std::vector<Command> commands() const {
    return {{"set", {"--set", "kez.csv", "Viewer", "2.0"}, "kez.csv"},
            {"remove", {"--remove", "kez.csv", "Editor"}, "kez.csv"},
            {"sign", {"--sign", "kez.csv", "--key", (keys / "key.pem").string()}, "kez.csv.sig"}};
  }

  fs::path keys;
};

// A list and a signature of nobody:nogroup, mode 0640, replaced by root: the bytes change, the
// owner, the group and the mode stay, and nothing is left beside them.
TEST_F(KeptFiles, RootsReplacementKeepsTheOwnerGroupAndMode) {
  for (const Command& command : commands()) {
    const Folder folder;
    folder.write("kez.csv", kList);
    folder.write("kez.csv.sig", "old signature\n");
    for (const char* name : {"kez.csv", "kez.csv.sig"}) {
      ASSERT_EQ(::chown((folder.path() / name).c_str(), kNobody, kNogroup), 0);
      ASSERT_EQ(::chmod((folder.path() / name).c_str(), 0640), 0);
    }
    const std::string before = folder.read(command.written);
    const CheckerRun run = runChecker(folder.path(), command.arguments);
    EXPECT_EQ(run.exitStatus, 0) << command.name << ": " << run.errors;
    EXPECT_NE(folder.read(command.written), before) << command.name;
    const struct stat written = statusOf(folder.path() / command.written);
    EXPECT_TRUE(S_ISREG(written.st_mode)) << command.name;
    EXPECT_EQ(written.st_uid, kNobody) << command.name;
    EXPECT_EQ(written.st_gid, kNogroup) << command.name;
    EXPECT_EQ(written.st_mode & 07777, 0640u) << command.name;
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"kez.csv", "kez.csv.sig"}))
        << command.name;
  }
}

struct KeptCase {
  const char* name;
  // Makes what stands at the written name in the folder.
  void (*prepare)(const Folder& folder, const std::string& written);
  bool asNobody;
  std::string why;  // what the refusal says of the written file
};

void PrintTo(const KeptCase& testCase, std::ostream* out) { *out << testCase.name; }

const std::string kLinkReason =
    " is a symbolic link, which quibex-list neither replaces nor writes through: name the file it "
    "links to";
const std::string kReadOnlyReason =
    " is read-only, and quibex-list replaces no read-only file: make it writable first";
const std::string kOwnerReason =
    " belongs to an owner or group that this user cannot give the file that replaces it: run "
    "quibex-list as its owner";

const KeptCase kKeptCases[] = {
    // The link's target is in another folder; the link would become a plain file and the target
    // keep the old bytes.
    {"symbolic_link",
     [](const Folder& folder, const std::string& written) {
       fs::create_directory(folder.path() / "real");
       fs::rename(folder.path() / written, folder.path() / "real" / written);
       fs::create_symlink("real/" + written, folder.path() / written);
     },
     false, kLinkReason},
    // No write permission for anyone: root too takes it as read-only.
    {"no_write_permission",
     [](const Folder& folder, const std::string& written) {
       fs::permissions(folder.path() / written,
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     false, kReadOnlyReason},
    // root's own file that nobody may not write.
    {"read_only_for_the_user",
     [](const Folder& folder, const std::string& written) {
       fs::permissions(folder.path() / written, fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
     },
     true, kReadOnlyReason},
    // root's own file that nobody may write, in a folder that nobody may write: the new file
    // would be nobody's.
    {"owner_that_cannot_be_kept",
     [](const Folder& folder, const std::string& written) {
       fs::permissions(folder.path() / written, fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::group_write |
                                                    fs::perms::others_read |
                                                    fs::perms::others_write);
     },
     true, kOwnerReason},
};

class LeftAsItIs : public KeptFiles, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(LeftAsItIs, WithTheReasonAndNothingBesideIt) {
  const KeptCase& testCase = GetParam();
  for (const Command& command : commands()) {
    const Folder folder;
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(keys, fs::perms::all);
    fs::permissions(keys / "key.pem", fs::perms::all);
    folder.write("kez.csv", kList);
    folder.write("kez.csv.sig", "old signature\n");
    testCase.prepare(folder, command.written);
    const std::vector<std::string> names = namesIn(folder.path());
    const std::string before = folder.read(command.written);
    const CheckerRun run = testCase.asNobody ? runCheckerAsNobody(folder.path(), command.arguments)
                                             : runChecker(folder.path(), command.arguments);
    EXPECT_EQ(run.exitStatus, 2) << command.name;
    EXPECT_EQ(run.output, "") << command.name;
    const std::string expected =
        command.written == "kez.csv"
            ? "quibex-list: kez.csv is left as it is: it" + testCase.why + "\n"
            : "quibex-list: kez.csv.sig" + testCase.why + "\n";
    EXPECT_EQ(run.errors, expected) << command.name;
    EXPECT_EQ(folder.read(command.written), before) << command.name;
    EXPECT_EQ(namesIn(folder.path()), names) << command.name;
    if (fs::exists(folder.path() / "real")) {
      EXPECT_TRUE(fs::is_symlink(folder.path() / command.written)) << command.name;
      EXPECT_EQ(namesIn(folder.path() / "real"), std::vector<std::string>{command.written});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LeftAsItIs, ::testing::ValuesIn(kKeptCases),
                         [](const ::testing::TestParamInfo<KeptCase>& info) {
                           return std::string(info.param.name);
                         });

// A --remove of an application that is not listed changes nothing, so a release step can be
// repeated: it says so, writes nothing (the file is the same file), and ends as a check of the
// list would, with 1 when the list keeps a warning.
TEST(RemoveOfAnUnlistedApplication, SaysThatNothingChangedAndWritesNothing) {
  const struct {
    std::string list;
    int exitStatus;
  } cases[] = {
      {kList, 0},
      {"Editor,3.2.1\nViewer,1.0\r\n", 1},  // a lone LF
  };
  for (const auto& testCase : cases) {
    for (const bool json : {false, true}) {
      const Folder folder;
      folder.write("kez.csv", testCase.list);
      const struct stat before = statusOf(folder.path() / "kez.csv");
      std::vector<std::string> arguments = {"--remove", "kez.csv", "Paint"};
      if (json) arguments.insert(arguments.begin(), "--format=json");
      const CheckerRun run = runChecker(folder.path(), arguments);
      EXPECT_EQ(run.exitStatus, testCase.exitStatus) << run.output << run.errors;
      EXPECT_EQ(run.errors, "");
      if (json) {
        EXPECT_EQ(nlohmann::json::parse(run.output),
                  nlohmann::json::parse(R"json({"edit": {"file": "kez.csv", "action": "remove",
                                         "identifier": "Paint", "written": false, "lines": [],
                                         "text": "[Paint] is not listed: nothing changed"}})json"));
      } else {
        EXPECT_EQ(run.output, "kez.csv: [Paint] is not listed: nothing changed\n");
      }
      const struct stat after = statusOf(folder.path() / "kez.csv");
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(folder.read("kez.csv"), testCase.list);
      EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"kez.csv"});
    }
  }
}

}  // namespace
}  // namespace quibex::checker
