#pragma once

#include <libheif/heif.h>

namespace kolbrix::formats {

// The functions of libheif the HEIF family calls, each named and typed as the library declares it.
struct THeifLibrary {
  decltype(&::heif_context_alloc) heif_context_alloc;
  decltype(&::heif_context_free) heif_context_free;
  decltype(&::heif_context_read_from_memory_without_copy) heif_context_read_from_memory_without_copy;
  decltype(&::heif_context_get_primary_image_handle) heif_context_get_primary_image_handle;
  decltype(&::heif_context_get_number_of_top_level_images) heif_context_get_number_of_top_level_images;
  decltype(&::heif_image_handle_release) heif_image_handle_release;
  decltype(&::heif_image_handle_get_width) heif_image_handle_get_width;
  decltype(&::heif_image_handle_get_height) heif_image_handle_get_height;
  decltype(&::heif_image_handle_has_alpha_channel) heif_image_handle_has_alpha_channel;
  decltype(&::heif_image_handle_get_luma_bits_per_pixel) heif_image_handle_get_luma_bits_per_pixel;
  decltype(&::heif_image_handle_get_color_profile_type) heif_image_handle_get_color_profile_type;
  decltype(&::heif_image_handle_get_raw_color_profile_size) heif_image_handle_get_raw_color_profile_size;
  decltype(&::heif_image_handle_get_raw_color_profile) heif_image_handle_get_raw_color_profile;
  decltype(&::heif_decoding_options_alloc) heif_decoding_options_alloc;
  decltype(&::heif_decoding_options_free) heif_decoding_options_free;
  decltype(&::heif_decode_image) heif_decode_image;
  decltype(&::heif_image_release) heif_image_release;
  decltype(&::heif_image_get_plane_readonly) heif_image_get_plane_readonly;
  decltype(&::heif_image_get_width) heif_image_get_width;
  decltype(&::heif_image_get_height) heif_image_get_height;
  decltype(&::heif_image_get_bits_per_pixel_range) heif_image_get_bits_per_pixel_range;
};

// libheif, loaded the first time a HEIF file is read; raises Exception naming the library when it
// cannot be loaded, and tries again at the next file.
const THeifLibrary& Heif();

}  // namespace kolbrix::formats
