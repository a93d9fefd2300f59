#include "main/start_app.hpp"

int main() { pendrel::startup::start_app(); }
