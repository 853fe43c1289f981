#include "plataforma/janela/pintura.hpp"

#include <string_view>

namespace balcora::plataforma {

void ajustar_pintura(WebKitSettings* ajustes, bool na_cpu) {
    if (!na_cpu) return;
    // Without a GPU the compositing runs on the software rasteriser, where a
    // whole window's frame costs about 15 ms of processor: a typed character or
    // the caret's blink redrew all of it. The engine can redraw only the damaged
    // part (its own setting, off by default in this version); a small change then
    // costs about 1 ms. An engine without that setting composites as before.
    WebKitFeatureList* recursos = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(recursos); ++i) {
        WebKitFeature* r = webkit_feature_list_get(recursos, i);
        if (std::string_view(webkit_feature_get_identifier(r)) == "UseDamagingInformationForCompositing")
            webkit_settings_set_feature_enabled(ajustes, r, TRUE);
    }
    webkit_feature_list_unref(recursos);
}

}  // namespace balcora::plataforma
