#pragma once
// The tests folder of the source tree (tests/), for the files the tests read from it (the SMTP
// server script, the reference outputs). Defined in a source generated at configure time, so the
// absolute path of this clone is compiled into one small file only and every other test object
// stays the same in every clone (and the compile cache serves it to a fresh clone).
#include <QString>

QString PastaTestes();
