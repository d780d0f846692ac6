#pragma once
// Published by a target that links libcurl privately: whatever includes this
// header would see libcurl without linking it, so the include guard must refuse it.
#include <curl/curl.h>
