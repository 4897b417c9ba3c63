// The codec library's headers, in the order they need (jpeglib.h uses FILE).
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
