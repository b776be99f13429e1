// Which list names the downloader accepts, and its temporary names.
#include "downloader/list_name.h"

#include <gtest/gtest.h>

namespace quibex::downloader {
namespace {

struct NameCase {
  std::u16string name;
  bool accepted;
};

TEST(ListName, BareNamesAreAcceptedAndEverythingElseRefused) {
  const NameCase cases[] = {
      {u"kez.csv", true},
      {u"KEZ.CSV", true},
      {u"list with blanks.csv", true},
      {u"新しい.csv", true},
      {u".hidden", true},
      {u"console.csv", true},  // only the device names themselves
      {u"COM0", true},         // COM and LPT go from 1 to 9
      {u"LPT10.txt", true},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"../kez.csv", false},
      {u"sub/kez.csv", false},
      {u"sub\\kez.csv", false},
      {u"/tmp/kez.csv", false},
      {u"C:kez.csv", false},
      {u"kez.csv:stream", false},
      {u"*.csv", false},
      {u"kez.cs?", false},
      {u"kez\tcsv", false},
      {u"kez\x7f.csv", false},
      {std::u16string(u"kez\0.csv", 8), false},
      {u"CON", false},
      {u"con", false},
      {u"Prn.csv", false},
      {u"aux.tar.gz", false},
      {u"NUL .csv", false},
      {u"com1", false},
      {u"COM9.csv", false},
      {u"lpt5", false},
      // Names that Windows trims, takes for a device, or never allows.
      {u"kez.csv.", false},
      {u"kez.csv ", false},
      {u"kez.csv. .", false},
      {u"kez", true},
      {u"kez.c sv", true},
      {u"CONIN$", false},
      {u"conout$.csv", false},
      {u"Conin$ .txt", false},
      {u"CONIN", true},
      {u"COM\u00B9", false},
      {u"com\u00B2.csv", false},
      {u"LPT\u00B3", false},
      {u"LPT\u2074", true},  // only one to three have superscript ports
      {u"a<b.csv", false},
      {u"a>b.csv", false},
      {u"a\"b.csv", false},
      {u"a|b.csv", false},
      {u"kez\u2028.csv", false},
  };
  for (const NameCase& entry : cases) {
    EXPECT_EQ(isAcceptedListName(entry.name), entry.accepted)
        << std::string(entry.name.begin(), entry.name.end());
  }
}

TEST(ListName, TemporaryNamesAreAcceptedNamesThatAreNeverTheListsName) {
  const std::u16string name = temporaryListName(u"kez.csv", 4021);
  EXPECT_EQ(name, u".kez.csv.4021.part");
  EXPECT_TRUE(isAcceptedListName(name));
  EXPECT_EQ(temporaryListName(u"kez.csv", 0), u".kez.csv.0.part");
}

// Every try of one run gives a name of its own, and no try of one run gives another run's name.
TEST(ListName, EachRunTriesNamesOfItsOwn) {
  struct Try {
    unsigned long processId;
    unsigned attempt;
    std::u16string name;
  };
  const Try tries[] = {
      {4021, 0, u".kez.csv.4021000.part"},
      {4021, 1, u".kez.csv.4021001.part"},
      {4021, kTemporaryNameAttempts - 1, u".kez.csv.4021099.part"},
      {4022, 0, u".kez.csv.4022000.part"},
      {1, 0, u".kez.csv.1000.part"},
  };
  for (const Try& entry : tries) {
    const std::u16string name = temporaryListNameOfRun(u"kez.csv", entry.processId, entry.attempt);
    EXPECT_EQ(name, entry.name);
    EXPECT_TRUE(isTemporaryListName(u"kez.csv", name));
  }
}

// What the next run removes as a temporary list left behind: every name the run writes under, and
// nothing else, least of all the list itself or another list's temporary names.
TEST(ListName, TheTemporaryNamesOfTheListAreKnownAgain) {
  for (const unsigned long unique : {0UL, 7UL, 4021UL, 4294967295UL}) {
    EXPECT_TRUE(isTemporaryListName(u"kez.csv", temporaryListName(u"kez.csv", unique)));
  }
  const std::u16string others[] = {
      u"kez.csv",          u".kez.csv",           u".kez.csv..part",
      u".kez.csv.12",      u".kez.csv.1a.part",   u".kez.csv.12.part.x",
      u"kez.csv.12.part",  u".other.csv.12.part", u".kez.csv.x.12.part",
      u".kez.csv.-1.part", u".KEZ.CSV.12.part",
  };
  for (const std::u16string& name : others) {
    EXPECT_FALSE(isTemporaryListName(u"kez.csv", name)) << std::string(name.begin(), name.end());
  }
  EXPECT_FALSE(isTemporaryListName(u"kez.csv", temporaryListName(u"kez.csv.1", 2)));
}

}  // namespace
}  // namespace quibex::downloader
