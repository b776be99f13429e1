// The Windows downloader's system against the real system, under Wine: the contract that every
// system keeps, and what is Windows' own: the temporary list hidden while it is written, and the
// held name refused to every other opener while it is held.
#include "downloader/win32/win32_downloader_system.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "downloader/win32/win32_key_decryption.h"
#include "downloader_system_contract.h"
#include "key_decryption_contract.h"
#include "platform/win32/handles.h"
#include "platform/win32/windows_api.h"

namespace quibex::downloader {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, DownloaderSystemContract, Win32DownloaderSystem);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, KeyDecryptionContract, Win32KeyDecryption);

using Win32DownloaderSystemTest = DownloaderSystemContract<Win32DownloaderSystem>;

// quibex passes a hidden list over: the list is hidden while it is written, and not once saved.
TEST_F(Win32DownloaderSystemTest, TheTemporaryListIsHiddenAndTheSavedListIsNot) {
  auto list = system.createTemporaryList(u"kez.csv");
  list->write(std::string_view("a,1\r\n"));
  const ContractNames during = entries();
  ASSERT_EQ(during.size(), 1u);
  const DWORD hidden = GetFileAttributesW(std::wstring(during[0].begin(), during[0].end()).c_str());
  ASSERT_NE(hidden, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(hidden & FILE_ATTRIBUTE_HIDDEN, 0u);
  list->commit();
  const DWORD saved = GetFileAttributesW(L"kez.csv");
  ASSERT_NE(saved, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(saved & FILE_ATTRIBUTE_HIDDEN, 0u);
}

struct Hold {
  Win32DownloaderSystem& system;
};

DWORD WINAPI holdOnThread(void* context) {
  static_cast<Hold*>(context)->system.holdListAsUnreachable(u"kez.csv", std::chrono::seconds(2));
  return 0;
}

// quibex opens the list without sharing it; the held name is found and refuses that open.
TEST_F(Win32DownloaderSystemTest, TheHeldNameRefusesEveryOpenerThenIsGone) {
  Hold hold{system};
  const ThreadHandle thread(CreateThread(nullptr, 0, holdOnThread, &hold, 0, nullptr));
  ASSERT_TRUE(thread.valid());
  const ULONGLONG giveUp = GetTickCount64() + 60'000;
  while (GetFileAttributesW(L"kez.csv") == INVALID_FILE_ATTRIBUTES && GetTickCount64() < giveUp) {
    Sleep(5);
  }
  const FileHandle opened(CreateFileW(L"kez.csv", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD error = GetLastError();
  EXPECT_FALSE(opened.valid());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(WaitForSingleObject(thread.get(), 60'000), WAIT_OBJECT_0);
  EXPECT_EQ(GetFileAttributesW(L"kez.csv"), INVALID_FILE_ATTRIBUTES);
}

// The owner, group and DACL of a file in the system's own notation (SDDL), or nullopt when they
// cannot be read.
std::optional<std::wstring> securityText(const wchar_t* name) {
  constexpr SECURITY_INFORMATION kParts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(name, kParts, nullptr, 0, &needed);
  std::vector<unsigned char> descriptor(needed);
  if (needed == 0 || GetFileSecurityW(name, kParts, descriptor.data(), needed, &needed) == 0) {
    return std::nullopt;
  }
  wchar_t* text = nullptr;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                           kParts, &text, nullptr) == 0) {
    return std::nullopt;
  }
  std::wstring kept(text);
  LocalFree(text);
  return kept;
}

// A publisher's file keeps the attributes and the security that it had: the replacement takes
// them before it is renamed onto the file. The DACL set here (everyone may read, the
// administrators do all) is none that a new file would get.
TEST_F(Win32DownloaderSystemTest, AReplacementKeepsTheAttributesOwnerGroupAndDacl) {
  std::ofstream("kez.csv") << "old,1\r\n";
  ASSERT_NE(SetFileAttributesW(L"kez.csv", FILE_ATTRIBUTE_ARCHIVE |
                                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED), 0);
  PSECURITY_DESCRIPTOR publishers = nullptr;
  ASSERT_NE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"O:BAG:BAD:P(A;;FR;;;WD)(A;;FA;;;BA)", SDDL_REVISION_1, &publishers, nullptr),
            0);
  const bool securitySet =
      SetFileSecurityW(L"kez.csv",
                       OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                           DACL_SECURITY_INFORMATION,
                       publishers) != 0;
  LocalFree(publishers);
  const DWORD attributes = GetFileAttributesW(L"kez.csv");
  const std::optional<std::wstring> security = securityText(L"kez.csv");

  auto file = system.createReplacement(u"kez.csv");
  file->write(std::string_view("new,2\r\n"));
  file->commit();
  file.reset();
  EXPECT_EQ(contents("kez.csv"), "new,2\r\n");
  EXPECT_EQ(entries(), ContractNames{"kez.csv"});
  EXPECT_EQ(GetFileAttributesW(L"kez.csv"), attributes);
  if (!securitySet || !security || security->find(L";WD)") == std::wstring::npos) {
    GTEST_SKIP() << "the system keeps no DACL of its own for this file";
  }
  EXPECT_EQ(securityText(L"kez.csv"), security);
}

}  // namespace
}  // namespace quibex::downloader

int wmain(int argc, wchar_t** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
