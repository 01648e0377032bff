// A fixed list of real-looking absolute URLs, the same on every machine and run.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> real_looking_urls(std::size_t count);
