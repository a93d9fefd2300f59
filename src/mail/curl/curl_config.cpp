#include "mail/curl/curl_config.hpp"
