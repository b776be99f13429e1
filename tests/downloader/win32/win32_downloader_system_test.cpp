// The Windows downloader's system against the real system, under Wine: the contract that every
// system keeps, and what is Windows' own: the temporary list hidden while it is written, and the
// held name refused to every other opener while it is held.
#include "downloader/win32/win32_downloader_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace quibex::downloader

int wmain(int argc, wchar_t** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
