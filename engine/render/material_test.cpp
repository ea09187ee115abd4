/*
 * Checks how standard materials are classed as transparent and how their feature keys split, how
 * shader source is parsed into uniforms, draw modes and stage bodies, and how shader parameters
 * are stored and copied. The shader tests hand source text to a Shader and read the outcome of the
 * parse through its getters, so they compare strings and flags, not drawn pixels. Two of the tests
 * are tables that run the same expectations over several setups. The file test also covers loading
 * by path, including the null result and the logged warning for a missing file.
 */
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>

#include "engine/core/log.h"

#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

TEST(StandardMaterial, TransparencyClassification) {
    // The setup lambdas capture nothing, which is what lets them convert to a plain function
    // pointer.
    struct Row {
        void (*setup)(StandardMaterial&);
        bool transparent;
        const char* what;
    };
    // Blending is what makes a material transparent here: the alpha mode, the additive mode and
    // the per-pixel alpha fade. Scissor and dither either keep or drop a whole pixel, so they stay
    // opaque, and an albedo alpha of 0.3 has no effect while the transparency mode is left at its
    // default.
    const Row rows[] = {
        {[](StandardMaterial&) {}, false, "default"},
        {[](StandardMaterial& m) { m.transparency = Transparency::Alpha; }, true, "alpha blend"},
        {[](StandardMaterial& m) { m.transparency = Transparency::AlphaScissor; }, false, "scissor stays opaque"},
        {[](StandardMaterial& m) { m.blend_mode = BlendMode::Add; }, true, "additive"},
        {[](StandardMaterial& m) { m.distance_fade_mode = DistanceFadeMode::PixelAlpha; }, true, "alpha fade"},
        {[](StandardMaterial& m) { m.distance_fade_mode = DistanceFadeMode::PixelDither; }, false, "dither fade"},
        {[](StandardMaterial& m) { m.albedo_color.a = 0.3f; }, false, "alpha colour alone does not blend"},
    };
    for (const Row& r : rows) {
        // A fresh material per row keeps one row's setting from leaking into the next.
        StandardMaterial m;
        r.setup(m);
        EXPECT_EQ(m.is_transparent(), r.transparent) << r.what;
    }
}

TEST(StandardMaterial, DuplicateIsPrivateAndKeepsTextures) {
    StandardMaterial m;
    m.albedo_texture = Texture::from_image(Image(2, 2, ImageFormat::RGBA8));
    m.albedo_texture->path = "assets/textures/grime_diff.png";
    m.normal_texture = Texture::from_image(Image(2, 2, ImageFormat::RGBA8));
    m.normal_enabled = true;
    auto copy = m.duplicate_standard();
    copy->albedo_color = Color(1, 0, 0);
    // The copy was turned red after duplication, so the original still reading its default white
    // shows that the colour is not shared.
    EXPECT_EQ(m.albedo_color, Color(1, 1, 1));
    EXPECT_NE(copy->rid(), m.rid());
    // Stops the test on a wrong count, because the next line indexes the list. The expected two
    // are the albedo and normal textures, with albedo first.
    ASSERT_EQ(copy->get_textures().size(), 2u);
    EXPECT_EQ(copy->get_textures()[0]->path, "assets/textures/grime_diff.png");
}

// Materials that differ in plain values must get equal keys, or every new colour would ask for
// another program; a switch that changes the shader code must change the key.
TEST(StandardMaterial, FeatureKeySeparatesProgramsNotValues) {
    StandardMaterial a, b;
    b.albedo_color = Color(0.2f, 0.3f, 0.4f);
    b.roughness = 0.3f;
    EXPECT_EQ(a.feature_key(), b.feature_key());
    // The colour and roughness of b still differ from a, but the keys were equal with those in
    // place, so the inequality below can come only from the triplanar switch.
    b.uv1_triplanar = true;
    EXPECT_NE(a.feature_key(), b.feature_key());
    StandardMaterial c;
    c.billboard_mode = BillboardMode::FixedY;
    EXPECT_NE(a.feature_key(), c.feature_key());
}

TEST(Shader, ParsesUniformsModesAndFunctions) {
    // The source mixes forms that are easy to misparse: uneven spaces around the commas of
    // render_mode, a uniform inside a line comment, a precision qualifier, an array, an instance
    // uniform and a nested block inside fragment().
    Shader s(R"(
shader_type spatial;
render_mode unshaded, blend_add ,cull_disabled;
// uniform float commented_out;
uniform vec4 tint : source_color = vec4(1.0, 0.5, 0.2, 1.0);
uniform highp float speed = 2.0;
uniform vec4 ripples[4];
uniform sampler2D noise_tex;
instance uniform float age = 0.0;
varying vec3 v_world;
float wave(float x) { return sin(x); }
void vertex() { VERTEX.y += wave(TIME * speed); }
void fragment() {
    if (true) { ALBEDO = tint.rgb; }
    ALPHA = 0.5;
}
)",
             "scripts/water");
    EXPECT_TRUE(s.get_error().empty()) << s.get_error();
    EXPECT_TRUE(s.has_render_mode("unshaded"));
    EXPECT_TRUE(s.has_render_mode("blend_add"));
    EXPECT_TRUE(s.has_render_mode("cull_disabled"));
    EXPECT_TRUE(s.has_vertex());
    EXPECT_TRUE(s.has_fragment());
    // The five are tint, speed, ripples, noise_tex and age. The commented-out uniform and the
    // varying do not count.
    ASSERT_EQ(s.get_uniforms().size(), 5u);
    const ShaderUniform* tint = s.find_uniform("tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->type, "vec4");
    // The hint is the text between the colon and the equals sign, without the surrounding spaces.
    EXPECT_EQ(tint->hint, "source_color");
    // The default is kept as source text, and the commas inside its parentheses must not cut it
    // short.
    EXPECT_EQ(tint->default_text, "vec4(1.0, 0.5, 0.2, 1.0)");
    // The declaration reads "highp float"; the precision qualifier is not part of the type.
    EXPECT_EQ(s.find_uniform("speed")->type, "float");
    EXPECT_EQ(s.find_uniform("ripples")->array_size, 4);
    EXPECT_TRUE(s.find_uniform("age")->per_instance);
    EXPECT_EQ(s.find_uniform("commented_out"), nullptr);
    // The compiled body keeps code but loses defaults and render modes (invalid in GLSL ES).
    EXPECT_EQ(s.get_body().find("render_mode"), std::string::npos);
    EXPECT_EQ(s.get_body().find("= vec4(1.0, 0.5"), std::string::npos);
    EXPECT_NE(s.get_body().find("uniform vec4 ripples[4];"), std::string::npos);
    EXPECT_NE(s.get_body().find("varying vec3 v_world;"), std::string::npos);
    EXPECT_NE(s.get_body().find("ALBEDO = tint.rgb;"), std::string::npos);
    // Two things in the source ask for blending, the blend_add mode and the write to ALPHA.
    // DrawModesFollowTheSource covers each of them alone.
    EXPECT_TRUE(s.is_transparent());
    // The source writes ALPHA but does not contain the longer name, so a shared prefix must not
    // count as a use.
    EXPECT_FALSE(s.uses("ALPHA_SCISSOR"));
    // Each stage sees its own entry point, the helpers and varyings as out/in.
    EXPECT_EQ(s.get_vertex_body().find("ALBEDO"), std::string::npos);
    EXPECT_NE(s.get_vertex_body().find("out vec3 v_world;"), std::string::npos);
    EXPECT_NE(s.get_vertex_body().find("float wave(float x)"), std::string::npos);
    // VERTEX.y appears only inside vertex(), so finding it here would mean the other entry point
    // had leaked into the fragment stage.
    EXPECT_EQ(s.get_fragment_body().find("VERTEX.y"), std::string::npos);
    EXPECT_NE(s.get_fragment_body().find("in vec3 v_world;"), std::string::npos);
    EXPECT_NE(s.get_fragment_body().find("ALPHA = 0.5;"), std::string::npos);
}

TEST(Shader, MalformedSourceReportsAndStaysUsable) {
    // In order: a function body that is not closed, a uniform with neither type nor name, an array
    // of size zero, and closing braces that were not opened.
    const char* bad[] = {"void fragment() { ALBEDO = vec3(1.0);", "uniform ;", "uniform vec4 x[0];", "}}"};
    for (const char* code : bad) {
        Shader s(code);
        EXPECT_FALSE(s.get_error().empty()) << code;
    }
    // ALPHA is written here too, but the scissor threshold turns it into a cut-out test, so the
    // shader stays in the opaque class.
    Shader scissor("void fragment() { ALPHA = 0.3; ALPHA_SCISSOR_THRESHOLD = 0.5; }");
    EXPECT_FALSE(scissor.is_transparent());
    // Preprocessor lines have no semicolon and end at the newline, so they must be split off
    // differently from declarations. Both uniforms are expected, including the one between #ifdef
    // and #endif.
    Shader defines("#define STRENGTH 2.0\nuniform float gain;\n#ifdef STRENGTH\nuniform float extra;\n#endif\n"
                   "void fragment() { ALBEDO = vec3(gain * STRENGTH); }");
    EXPECT_TRUE(defines.get_error().empty()) << defines.get_error();
    EXPECT_NE(defines.find_uniform("gain"), nullptr);
    EXPECT_NE(defines.find_uniform("extra"), nullptr);
    // The newline is part of the searched text because a directive runs to the end of its line;
    // joined to the next declaration, it would swallow that code.
    EXPECT_NE(defines.get_fragment_body().find("#define STRENGTH 2.0\n"), std::string::npos);
    // This source has no vertex(), yet its vertex body must still carry the closing directive,
    // since an #ifdef without its #endif does not compile.
    EXPECT_NE(defines.get_vertex_body().find("#endif"), std::string::npos);
    // The semicolons inside the struct must not end the declaration early, and the uniform after
    // it must still be found. The search for "vec2 dir; };" checks that the closing brace and its
    // semicolon survive.
    Shader with_struct("struct Wave { float k; vec2 dir; };\nuniform float speed;\n"
                       "void fragment() { Wave w = Wave(1.0, vec2(1.0)); ALBEDO = vec3(w.k * speed); }");
    EXPECT_TRUE(with_struct.get_error().empty()) << with_struct.get_error();
    EXPECT_NE(with_struct.get_fragment_body().find("vec2 dir; };"), std::string::npos) << with_struct.get_fragment_body();
    EXPECT_NE(with_struct.find_uniform("speed"), nullptr);
    // Helpers are divided between the stages: edge() takes derivatives and is called from
    // fragment(), while lift() is called from vertex(). The vertex body must drop the first and
    // keep the second.
    Shader deriv("float edge(float d) { return smoothstep(0.5 - fwidth(d), 0.5 + fwidth(d), d); }\n"
                 "float lift(float y) { return y + 1.0; }\n"
                 "void vertex() { VERTEX.y = lift(VERTEX.y); }\n"
                 "void fragment() { ALPHA = edge(UV.x); }");
    EXPECT_EQ(deriv.get_vertex_body().find("fwidth"), std::string::npos);  // not valid in a vertex shader
    EXPECT_NE(deriv.get_fragment_body().find("fwidth"), std::string::npos);
    EXPECT_NE(deriv.get_vertex_body().find("float lift"), std::string::npos);
    Shader opaque("void fragment() { ALBEDO = vec3(1.0); }");
    EXPECT_FALSE(opaque.is_transparent());
    EXPECT_FALSE(opaque.has_vertex());
}

// What the renderer reads at every draw is worked out at parse: a new source replaces all of it.
TEST(Shader, DrawModesFollowTheSource) {
    struct Case {
        const char* code;
        bool transparent, cull_disabled, cull_front, blend_add, depth_test_off, depth_always, depth_never;
    };
    // The second row is transparent through its ALPHA write. The third and fourth write only
    // ALBEDO and are transparent through the blend mode alone; blend_mix does this with the
    // blend_add flag left false.
    const Case cases[] = {
        {"void fragment() { ALBEDO = vec3(1.0); }", false, false, false, false, false, false, false},
        {"render_mode cull_disabled, depth_draw_never;\nvoid fragment() { ALPHA = 0.5; }", true, true, false, false, false, false, true},
        {"render_mode blend_add, cull_front, depth_test_disabled;\nvoid fragment() { ALBEDO = vec3(1.0); }", true, false, true, true, true, false, false},
        {"render_mode blend_mix, depth_draw_always;\nvoid fragment() { ALBEDO = vec3(1.0); }", true, false, false, false, false, true, false},
    };
    // One Shader is reused for all rows, so a flag that was not reset would show: cull_disabled is
    // true after the second source and must be false again after the third.
    Shader s;
    for (const Case& c : cases) {
        s.set_code(c.code);
        const Shader::DrawModes& m = s.draw_modes();
        EXPECT_EQ(s.is_transparent(), c.transparent) << c.code;
        EXPECT_EQ(m.cull_disabled, c.cull_disabled) << c.code;
        EXPECT_EQ(m.cull_front, c.cull_front) << c.code;
        EXPECT_EQ(m.blend_add, c.blend_add) << c.code;
        EXPECT_EQ(m.depth_test_disabled, c.depth_test_off) << c.code;
        EXPECT_EQ(m.depth_draw_always, c.depth_always) << c.code;
        EXPECT_EQ(m.depth_draw_never, c.depth_never) << c.code;
    }
}

TEST(Shader, LoadsFromFileByName) {
    // The process id in the directory name keeps test processes running at the same time out of
    // each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("bf_render_shader_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, and so flushes it, before the file is loaded below.
        std::ofstream f(dir / "water.glsl");
        f << "uniform float depth = 2.0;\nvoid fragment() { ALBEDO = vec3(depth); }\n";
    }
    auto s = load_shader_file((dir / "water.glsl").string());
    ASSERT_NE(s, nullptr);
    // The shader is named after the file without its directory and extension: water.glsl gives
    // "water".
    EXPECT_EQ(s->name, "water");
    EXPECT_NE(s->find_uniform("depth"), nullptr);
    // The capture is in place before the failing load, which must return null and log exactly one
    // warning naming the file.
    LogCapture log;
    EXPECT_EQ(load_shader_file((dir / "missing.glsl").string()), nullptr);
    EXPECT_EQ(log.count(LogLevel::Warning, "missing.glsl"), 1u);
    std::filesystem::remove_all(dir);
}

TEST(ShaderMaterial, ParametersReadBackAndCountChanges) {
    ShaderMaterial m;
    m.shader = std::make_shared<Shader>("uniform vec4 rings[5];\nvoid fragment() { ALBEDO = rings[0].rgb; }");
    // Versions are compared with one another, not with fixed numbers, so the test does not depend
    // on the starting value.
    const uint32_t v0 = m.params_version();
    m.set_shader_parameter("rings", std::vector<Vector4>(5, Vector4(1.0f)));
    const uint32_t v1 = m.params_version();
    EXPECT_GT(v1, v0);
    m.set_shader_parameter("rings", std::vector<Vector4>(5, Vector4(1.0f)));  // same value
    EXPECT_EQ(m.params_version(), v1);
    // The shader declares no uniform called speed; the material still stores the value and reads
    // it back.
    m.set_shader_parameter("speed", 2.0f);
    EXPECT_EQ(std::get<float>(m.get_shader_parameter("speed")), 2.0f);
    EXPECT_TRUE(shader_value_is_nil(m.get_shader_parameter("missing")));
    m.set_shader_parameter("speed", ShaderValue{});  // clearing returns to the shader's default
    EXPECT_TRUE(shader_value_is_nil(m.get_shader_parameter("speed")));
    auto copy = std::static_pointer_cast<ShaderMaterial>(m.duplicate());
    EXPECT_EQ(copy->shader, m.shader);  // the shader is shared, the values are copied
    // Writing zeros to the copy and then finding ones in the original shows that the vector inside
    // the value was copied, not shared.
    copy->set_shader_parameter("rings", std::vector<Vector4>(5, Vector4(0.0f)));
    EXPECT_EQ(std::get<std::vector<Vector4>>(m.get_shader_parameter("rings"))[0], Vector4(1.0f));
    // The shader writes only ALBEDO and names no blend mode, so the material counts as opaque.
    EXPECT_FALSE(m.is_transparent());
}

}  // namespace
}  // namespace engine
