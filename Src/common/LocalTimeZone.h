#pragma once
// The local time zone, read once when the program starts.
//
// Without TZ the C library reads the system's zone file again on every
// local-time conversion, and that re-reading is not safe while other threads
// convert too (log time stamps, UTC texts of documents). Called at the top of
// main, before any other thread runs: TZ, when unset, names the system's zone
// file, so the zone is read here once and every later conversion uses it.

void ReadLocalTimeZoneOnce();
