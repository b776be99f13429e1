// For the download figure only: an fsync that does nothing, preloaded into a series of the
// downloader's runs beside the others, to show what the flush before the rename costs on the
// machine measured. Nothing else may load it: a list saved with it is not safe from a crash.
extern "C" int fsync(int) { return 0; }
