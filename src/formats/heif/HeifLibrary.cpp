#include "formats/heif/HeifLibrary.h"

#include "formats/core/LoadableModule.h"

namespace kolbrix::formats {

namespace {

THeifLibrary BindHeif() {
  THeifLibrary heif;
  const TLoadableModule module("HEIF", KOLBRIX_LIBHEIF);
  KOLBRIX_BIND(module, heif, heif_context_alloc);
  KOLBRIX_BIND(module, heif, heif_context_free);
  KOLBRIX_BIND(module, heif, heif_context_read_from_memory_without_copy);
  KOLBRIX_BIND(module, heif, heif_context_get_primary_image_handle);
  KOLBRIX_BIND(module, heif, heif_context_get_number_of_top_level_images);
  KOLBRIX_BIND(module, heif, heif_image_handle_release);
  KOLBRIX_BIND(module, heif, heif_image_handle_get_width);
  KOLBRIX_BIND(module, heif, heif_image_handle_get_height);
  KOLBRIX_BIND(module, heif, heif_image_handle_has_alpha_channel);
  KOLBRIX_BIND(module, heif, heif_image_handle_get_luma_bits_per_pixel);
  KOLBRIX_BIND(module, heif, heif_image_handle_get_color_profile_type);
  KOLBRIX_BIND(module, heif, heif_image_handle_get_raw_color_profile_size);
  KOLBRIX_BIND(module, heif, heif_image_handle_get_raw_color_profile);
  KOLBRIX_BIND(module, heif, heif_decoding_options_alloc);
  KOLBRIX_BIND(module, heif, heif_decoding_options_free);
  KOLBRIX_BIND(module, heif, heif_decode_image);
  KOLBRIX_BIND(module, heif, heif_image_release);
  KOLBRIX_BIND(module, heif, heif_image_get_plane_readonly);
  KOLBRIX_BIND(module, heif, heif_image_get_width);
  KOLBRIX_BIND(module, heif, heif_image_get_height);
  KOLBRIX_BIND(module, heif, heif_image_get_bits_per_pixel_range);
  return heif;
}

}  // namespace

const THeifLibrary& Heif() { return LoadedOnce<THeifLibrary, BindHeif>(); }

}  // namespace kolbrix::formats
