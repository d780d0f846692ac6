// Built against foundation only, which links libcurl privately: libcurl's
// headers sit in the compiler's own folders, so the include guard must refuse this.
#include <curl/curl.h>
