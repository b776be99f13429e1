// The floor for the start-up benchmark: a program that does nothing but start the downloader
// the way the program does, "NAPLOX.exe kez.csv" found on PATH, and end.
#include <spawn.h>

extern char** environ;

int main() {
  char program[] = "NAPLOX.exe";
  char listName[] = "kez.csv";
  char* arguments[] = {program, listName, nullptr};
  pid_t child = 0;
  return posix_spawnp(&child, program, nullptr, nullptr, arguments, environ);
}
