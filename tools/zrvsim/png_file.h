// Screenshots as files.
#pragma once

#include <string>

#include "platform/adapter/image.h"

namespace sim {

// Both throw std::runtime_error.
void WritePng(const Image& image, const std::string& path);
Image ReadPng(const std::string& path);

}  // namespace sim
