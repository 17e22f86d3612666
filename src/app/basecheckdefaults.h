#pragma once
// The program's own login steps of the database check, kept in one place.
#include "app/basecheck.h"
