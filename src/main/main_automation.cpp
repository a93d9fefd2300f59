// The test build: the same program, drivable through WebDriver.
#include "main/start_app.hpp"
#include "shell/automation.hpp"

int main() {
  pendrel::startup::start_app(
      {.automation = pendrel::shell::webdriver_automation(), .test_build = true});
}
