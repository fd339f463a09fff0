#pragma once

#include <libheif/heif.h>

#include "formats/core/LoadableModule.h"

// The functions of libheif the HEIF family calls.
#define KOLBRIX_LIBHEIF_FUNCTIONS(X)              \
  X(heif_context_alloc)                           \
  X(heif_context_free)                            \
  X(heif_context_read_from_memory_without_copy)   \
  X(heif_context_get_primary_image_handle)        \
  X(heif_context_get_number_of_top_level_images)  \
  X(heif_image_handle_release)                    \
  X(heif_image_handle_get_width)                  \
  X(heif_image_handle_get_height)                 \
  X(heif_image_handle_has_alpha_channel)          \
  X(heif_image_handle_get_luma_bits_per_pixel)    \
  X(heif_image_handle_get_color_profile_type)     \
  X(heif_image_handle_get_raw_color_profile_size) \
  X(heif_image_handle_get_raw_color_profile)      \
  X(heif_decoding_options_alloc)                  \
  X(heif_decoding_options_free)                   \
  X(heif_decode_image)                            \
  X(heif_image_release)                           \
  X(heif_image_get_plane_readonly)                \
  X(heif_image_get_width)                         \
  X(heif_image_get_height)                        \
  X(heif_image_get_bits_per_pixel_range)

namespace kolbrix::formats {

// Each function named and typed as the library declares it.
struct THeifLibrary {
  KOLBRIX_LIBHEIF_FUNCTIONS(KOLBRIX_FUNCTION_MEMBER)
};

// libheif, loaded the first time a HEIF file is read; raises Exception naming the library when it
// cannot be loaded, and tries again at the next file.
const THeifLibrary& Heif();

}  // namespace kolbrix::formats
