// WebDriver automation for the test build only (see automation.cpp).
#pragma once

#include "shell/shell.hpp"

namespace pendrel::shell {

const AutomationHooks* webdriver_automation();

}  // namespace pendrel::shell
