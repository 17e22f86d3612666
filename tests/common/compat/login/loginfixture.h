#pragma once
// The login fixture's old place, kept only while a test still includes it
// by that path (tests/admin/tst_users.cpp): include "common/loginfixture.h".
#include "common/loginfixture.h"
