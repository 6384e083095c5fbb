// The lit test scene with UI, rendered off-screen (SDL's offscreen driver, Mesa's software
// renderer in CI) and checked by its pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/window.h"
#include "test_scene.h"

namespace engine::test {
namespace {

// Draws a small test scene into pixel buffers and checks chosen pixels, renderer counters and
// material rules. A picture test changes the scene, takes a shot, projects a world point through
// the same camera at the same size, and compares the colour found there. Expected colours are
// mostly margins or ratios between pixels, so small shading differences do not matter. UI points
// are worked out from reference pixels instead, and image rows count down from the top. The last
// tests cover the choice of window camera and the sharing of materials, without reading pixels.
constexpr int kW = 320, kH = 180;

// Plain mean of the channels, not weighted for the eye; enough to compare the same surface lit and
// shaded.
float brightness(Color c) {
  return (c.r + c.g + c.b) / 3;
}

// GoogleTest builds a new fixture for each test, so a lamp switched off or a camera changed in one
// does not reach the next. The runtime is declared first because the context and the scene are
// built from it, and members are destroyed in reverse order.
class OffscreenRender : public ::testing::Test {
 protected:
  Runtime rt;
  OffscreenContext gl{rt};
  TestScene scene{rt};
  Renderer& renderer = gl.renderer();

  // Renders the scene as it stands at the call, so changes must be made before it. The picture is
  // also dumped under the given name, which lets a failed check be looked at.
  Pixels shot(const char* name, int w = kW, int h = kH) {
    Pixels px = renderer.render_pixels(*scene.camera, w, h, true);
    dump_png(px, name);
    return px;
  }
  // Drops the fraction to get a pixel and does no range check of its own, so the point must
  // project inside the picture.
  Color at(const Pixels& px, Vec2 p) { return px.at(static_cast<int>(p.x), static_cast<int>(p.y)); }
};

TEST_F(OffscreenRender, CubesAreWhereTheCameraSaysAtSeveralSizes) {
  // The three shapes have aspect ratios of about 1.78, 1.33 and 2.35, so a projection that ignored
  // the aspect would miss the cubes in at least one.
  for (auto [w, h] : {std::pair{kW, kH}, std::pair{256, 192}, std::pair{400, 170}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Pixels px = shot(("scene_" + std::to_string(w) + "x" + std::to_string(h)).c_str(), w, h);
    ASSERT_EQ(px.width, w);
    ASSERT_EQ(px.height, h);
    // The centre of each cube's near face, and a point just beyond the cube's edge.
    Vec2 red = project(*scene.camera, {0, 0.5f, -0.5f}, w, h);
    Color r = at(px, red);
    EXPECT_GT(r.r, 0.3f);
    // Ratios between channels test the hue whatever the strength of the light; the floor of 0.3
    // above keeps a nearly black pixel from passing.
    EXPECT_GT(r.r, 3 * r.g);
    EXPECT_GT(r.r, 3 * r.b);
    Vec2 green = project(*scene.camera, {2, 0.5f, -0.5f}, w, h);
    Color g = at(px, green);
    EXPECT_GT(g.g, 2 * g.r);
    EXPECT_GT(green.x, red.x);  // +x is to the right on screen
    Vec2 beside = project(*scene.camera, {-1.0f, 0.5f, -0.5f}, w, h);
    Color b = at(px, beside);
    // The face needed red above three times green, so a pixel still on the red cube cannot pass
    // here.
    EXPECT_LT(b.r, 2 * b.g) << "the red cube spills past its edge";
    // Sky above the horizon.
    Color sky = px.at(w / 2, static_cast<int>(h * 0.35f));
    EXPECT_GT(sky.b, sky.r);
  }
}

TEST_F(OffscreenRender, SunLightsTopFacesAndCastsAShadow) {
  Pixels px = shot("lit");
  // The cube's top faces the sun more than its front does.
  Color top = at(px, project(*scene.camera, {0, 1.0f, -0.2f}, kW, kH));
  Color front = at(px, project(*scene.camera, {0, 0.5f, -0.5f}, kW, kH));
  EXPECT_GT(top.r, front.r + 0.05f);

  // With the sun low from the right, the cube's shadow falls on the ground to its left, where
  // the camera sees it; the ground in front of the cube stays lit.
  scene.lamp->set_enabled(false);
  // With the sun 50 degrees up, a cube 1 high throws a shadow 1 / tan 50, about 0.84, long. From
  // the cube's side at x = -0.5 it reaches about -1.34.
  scene.sun->transform().set_rotation(Quat::euler(50, -90, 0));
  // Both points lie on the ground at the same x. The first is inside the shadow's reach; the
  // second is moved to z = -1.3, clear of the cube's depth of -0.5 to 0.5. The lamp is off so that
  // it cannot light them unequally.
  const Vec3 in_shadow{-0.9f, 0, 0}, in_sun{-0.9f, 0, -1.3f};
  Pixels sunny = shot("lit_side_sun");
  Color shaded = at(sunny, project(*scene.camera, in_shadow, kW, kH));
  Color lit = at(sunny, project(*scene.camera, in_sun, kW, kH));
  EXPECT_LT(brightness(shaded), brightness(lit) * 0.75f);

  // The sole change between the two pictures. If the dark spot now matches the lit ground, the
  // darkness came from the shadow and not from the angle or the ground itself.
  scene.sun->shadows = false;
  Pixels no_shadow = shot("lit_no_shadow");
  Color unshaded = at(no_shadow, project(*scene.camera, in_shadow, kW, kH));
  EXPECT_GT(brightness(unshaded), brightness(shaded) + 0.1f);
  EXPECT_NEAR(brightness(unshaded), brightness(lit), 0.05f);
}

TEST_F(OffscreenRender, LampsTurnOnAndOffWithEnabledAndTakeTheirColour) {
  Vec2 under_lamp = project(*scene.camera, {-2.5f, 0, -1.5f}, kW, kH);
  Color on = at(shot("lamp_on"), under_lamp);
  scene.lamp->set_enabled(false);
  Color off = at(shot("lamp_off"), under_lamp);
  EXPECT_GT(on.r, off.r + 0.2f);
  // Subtracting the picture with the lamp off removes the sun and the surroundings, leaving what
  // the lamp adds.
  EXPECT_GT(on.r - off.r, 2 * (on.b - off.b)) << "an orange lamp adds more red than blue";

  scene.lamp->set_enabled(true);
  scene.lamp->color = Color(0.2f, 0.4f, 1);
  // The earlier lamp-off picture still serves as the baseline, since a disabled lamp adds nothing
  // whatever its colour.
  Color blue = at(shot("lamp_blue"), under_lamp);
  EXPECT_GT(blue.b - off.b, blue.r - off.r);
}

TEST_F(OffscreenRender, UiImagesTextAndRadialFillAreDrawnOverTheScene) {
  Pixels px = shot("ui");
  // 720 reference pixels high: the canvas scale is 180 / 720 = 0.25.
  const float s = kH / 720.0f;
  // The square sits 20 from the corner and its middle is 50 further in: 70 * 0.25 = 17.5, cut to
  // 17. UI heights are measured from the bottom, so the row is 180 - 17 = 163.
  Color square = px.at(static_cast<int>((20 + 50) * s), kH - static_cast<int>((20 + 50) * s));
  EXPECT_NEAR(square.b, 1.0f, 0.02f);
  EXPECT_LT(square.r + square.g, 0.05f);

  // Title text: some of its box is white glyph, some is the sky behind it.
  int white = 0, other = 0;
  // At this scale the box is rows 2 to 21 and columns 98 to 221, or 2480 pixels. Needing both some
  // white and more of the rest rejects missing text as well as a solid white block.
  for (int y = static_cast<int>(10 * s); y < static_cast<int>(90 * s); ++y)
    for (int x = kW / 2 - static_cast<int>(250 * s); x < kW / 2 + static_cast<int>(250 * s); ++x) {
      Color c = px.at(x, y);
      (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f ? white : other)++;
    }
  EXPECT_GT(white, 30);
  EXPECT_GT(other, white);

  // Gauge filled a quarter, clockwise from the top: its upper-right quadrant is white, the
  // others show the scene.
  float gx = kW - (20 + 80) * s, gy = kH - (20 + 80) * s;  // centre, from the top-left
  // The centre is at (295, 155) and 40 reference pixels are 10 here, so this reads (305, 145). A
  // smaller y is higher on the picture.
  Color upper_right = px.at(static_cast<int>(gx + 40 * s), static_cast<int>(gy - 40 * s));
  Color lower_right = px.at(static_cast<int>(gx + 40 * s), static_cast<int>(gy + 40 * s));
  Color upper_left = px.at(static_cast<int>(gx - 40 * s), static_cast<int>(gy - 40 * s));
  EXPECT_GT(brightness(upper_right), 0.97f);
  // These two quadrants tell the directions apart: an anticlockwise fill would whiten the upper
  // left, and a fill past a quarter would reach the lower right.
  EXPECT_LT(brightness(lower_right), 0.9f);
  EXPECT_LT(brightness(upper_left), 0.9f);

  // Horizontal fill from the left edge.
  scene.square->fill_method = FillMethod::Horizontal;
  // The square spans 20 to 120 reference pixels, so half a fill ends at 70. The probes at 45 and
  // 95 are the middles of the filled and the empty half.
  scene.square->fill_amount = 0.5f;
  Pixels half = shot("ui_fill_half");
  int y = kH - static_cast<int>(70 * s);
  EXPECT_GT(half.at(static_cast<int>(45 * s), y).b, 0.95f);
  EXPECT_LT(half.at(static_cast<int>(95 * s), y).b, 0.9f);

  // Hidden with its object.
  scene.square->game_object().set_active(false);
  // The same pixel that was pure blue at the start, with red and green together under 0.05; the
  // scene behind it must now show.
  Color gone = shot("ui_hidden").at(static_cast<int>(70 * s), kH - static_cast<int>(70 * s));
  EXPECT_GT(gone.r + gone.g, 0.2f);
}

TEST_F(OffscreenRender, UiImagesTurnAboutTheirPivotByTheirZRotation) {
  // A dial's needle: a thin bar standing on its foot at a quarter of the screen's width.
  GameObject* dial = rt.create_object("Dial");
  dial->add_component<Canvas>();
  auto* full = dial->add_component<RectTransform>();
  // Anchors at opposite corners with no extra size stretch this rectangle over the canvas, so the
  // needle's anchor is a fraction of the whole screen.
  full->anchor_min = {0, 0};
  full->anchor_max = {1, 1};
  full->size_delta = {0, 0};
  GameObject* needle = rt.create_object("Needle", &dial->transform());
  auto* r = needle->add_component<RectTransform>();
  r->anchor_min = r->anchor_max = {0.25f, 0.5f};
  // The pivot is the middle of the bottom edge. It is both the point placed at the anchor and the
  // point the bar turns about, so the foot must stay put when the rotation changes.
  r->pivot = {0.5f, 0.0f};
  r->size_delta = {12, 200};
  needle->add_component<Image>()->color = Color(1, 0, 1, 1);
  const int w = 640, h = 360;
  // The scale is 0.5, so the bar is 6 by 100 pixels with its foot at (160, 180). The probes lie 75
  // pixels from the foot, inside the bar's length.
  const float s = h / 720.0f;
  const int foot_x = w / 4, foot_y = h / 2;  // from the top-left
  // White and grey fail by their green, so a bright patch of the scene is not taken for the
  // needle.
  auto magenta = [](Color c) { return c.r > 0.9f && c.b > 0.9f && c.g < 0.1f; };

  Pixels upright = shot("needle_upright", w, h);
  EXPECT_TRUE(magenta(upright.at(foot_x, foot_y - static_cast<int>(150 * s))));
  EXPECT_FALSE(magenta(upright.at(foot_x + static_cast<int>(150 * s), foot_y)));

  // -90 degrees about Z turns it clockwise: it points right.
  needle->transform().set_local_rotation(Quat::euler(0, 0, -90));
  Pixels right = shot("needle_right", w, h);
  EXPECT_TRUE(magenta(right.at(foot_x + static_cast<int>(150 * s), foot_y)));
  EXPECT_FALSE(magenta(right.at(foot_x, foot_y - static_cast<int>(150 * s))));
  // Rules out a turn the wrong way, which would put the bar on the left.
  EXPECT_FALSE(magenta(right.at(foot_x - static_cast<int>(150 * s), foot_y)));
}

TEST_F(OffscreenRender, AMaskCutsATurnedPictureToItsWindowAndCodeMadePicturesAreDrawn) {
  GameObject* ui = rt.create_object("Overlay");
  ui->add_component<Canvas>()->sort_order = 5;
  auto* full = ui->add_component<RectTransform>();
  full->anchor_min = {0, 0};
  full->anchor_max = {1, 1};
  full->size_delta = {0, 0};
  // Makes a child whose two anchors coincide, so that its size_delta is its full size and not an
  // addition to a stretched one.
  auto element = [&](const char* name, GameObject* parent, Vec2 anchor, Vec2 size) {
    GameObject* o = rt.create_object(name, &parent->transform());
    auto* r = o->add_component<RectTransform>();
    r->anchor_min = r->anchor_max = anchor;
    r->size_delta = size;
    return o;
  };
  // A 200 x 200 window at the middle onto a 700 x 700 picture turned by 30 degrees.
  GameObject* window = element("Window", ui, {0.5f, 0.5f}, {200, 200});
  window->add_component<RectMask>();
  // The picture's edges stay 350 from its centre at any angle, beyond the window's half diagonal
  // of about 141. It therefore covers the window and the probes just outside it, and a missing
  // magenta there is the mask's work.
  GameObject* picture = element("Picture", window, {0.5f, 0.5f}, {700, 700});
  picture->add_component<Image>()->color = Color(1, 0, 1, 1);
  picture->transform().set_local_rotation(Quat::euler(0, 0, 30));
  // Beside it, a 2 x 2 picture made in code: its bottom row red, its top row blue.
  GameObject* code = element("CodeMade", ui, {0.15f, 0.5f}, {160, 160});
  auto texture = std::make_shared<Texture>();
  texture->width = texture->height = 2;
  // Four bytes a pixel in red, green, blue, alpha order, with the bottom row first. The checks at
  // the end would find the colours swapped if the rows were taken from the top.
  texture->pixels = std::make_shared<const std::vector<unsigned char>>(std::vector<unsigned char>{
      255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255});
  code->add_component<Image>()->sprite = texture;

  const int w = 640, h = 360;
  const float s = h / 720.0f;
  auto magenta = [](Color c) { return c.r > 0.9f && c.b > 0.9f && c.g < 0.1f; };
  Pixels px = shot("mask", w, h);
  const int cx = w / 2, cy = h / 2;  // from the top-left
  // The window's half side is 100 * 0.5 = 50 pixels; these probes are at 45 and 55, close on
  // either side of its edge.
  const int inside = static_cast<int>(90 * s), outside = static_cast<int>(110 * s);
  // The corners also show that the window did not turn with its picture: in a window turned by 30
  // degrees, (45, 45) would lie about 61 along one axis, past the edge at 50.
  for (auto [dx, dy] : {std::pair{0, 0}, {inside, inside}, {-inside, -inside}, {inside, -inside}})
    EXPECT_TRUE(magenta(px.at(cx + dx, cy + dy))) << dx << ", " << dy;
  for (auto [dx, dy] : {std::pair{outside, 0}, {-outside, 0}, {0, outside}, {0, -outside}})
    EXPECT_FALSE(magenta(px.at(cx + dx, cy + dy))) << dx << ", " << dy;

  // The picture is 80 pixels high, so 20 above or below its centre is the middle of a texel row,
  // where filtering between the rows does not mix red and blue.
  const int qx = static_cast<int>(w * 0.15f), quarter = static_cast<int>(40 * s);
  Color low = px.at(qx, cy + quarter), high = px.at(qx, cy - quarter);
  EXPECT_GT(low.r, 0.9f);
  EXPECT_LT(low.b, 0.1f);
  EXPECT_GT(high.b, 0.9f);
  EXPECT_LT(high.r, 0.1f);
}

TEST_F(OffscreenRender, FadeImageDarkensTheFrameByItsAlpha) {
  // Taken before the fade object is switched on, as the undimmed reference for the three alphas.
  Pixels base = shot("fade_0");
  scene.fade->game_object().set_active(true);
  for (float alpha : {0.25f, 0.5f, 1.0f}) {
    SCOPED_TRACE(alpha);
    scene.fade->color = Color(0, 0, 0, alpha);
    Pixels faded = shot(("fade_" + std::to_string(static_cast<int>(alpha * 100))).c_str());
    double worst = 0;
    for (int y = 0; y < kH; y += 7)
      for (int x = 0; x < kW; x += 7) {
        // Black drawn over a colour leaves colour * (1 - alpha): 0.8 under an alpha of 0.25
        // becomes 0.6, and under 1 becomes 0. The largest error in any channel is kept.
        Color b = base.at(x, y), f = faded.at(x, y);
        for (float e : {f.r - b.r * (1 - alpha), f.g - b.g * (1 - alpha), f.b - b.b * (1 - alpha)})
          worst = std::max(worst, static_cast<double>(std::fabs(e)));
      }
    // Both pictures are rounded to 8-bit steps, so an exact match cannot be asked for; two and a
    // half steps are allowed.
    EXPECT_LT(worst, 2.5 / 255);
  }
}

TEST_F(OffscreenRender, BoxesSharingAMeshAreDrawnInstanced) {
  auto mat = std::make_shared<Material>();
  for (int i = 0; i < 500; ++i) {
    GameObject* o = rt.create_object("Box" + std::to_string(i));
    // A grid of 25 columns and 20 rows, with x from -12 to 12 and z from 4 to 23.
    o->transform().set_position(
        {static_cast<float>(i % 25) - 12, 0.5f, 4.0f + static_cast<float>(i / 25)});
    auto* mr = o->add_component<MeshRenderer>();
    mr->set_shared_material(mat);
    // Own colours do not split the batch.
    mr->material().color = Color(static_cast<float>(i % 7) / 7, 0.5f, 0.5f);
  }
  shot("instanced");
  // A lower bound, because other objects of the scene may be counted too. One draw call a box
  // would need 500, far over the limit below.
  EXPECT_GE(renderer.stats().instances, 500);
  EXPECT_LT(renderer.stats().draw_calls, 20);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST_F(OffscreenRender, EmissionGlowsFogFadesFarThingsAndTransparentOnesBlend) {
  Vec2 red_face = project(*scene.camera, {0, 0.5f, -0.5f}, kW, kH);
  Color plain = at(shot("emission_off"), red_face);
  // Asking for material() gives the cube its own copy, so the glow does not spread to others that
  // share the material.
  scene.red_cube->get_component<MeshRenderer>()->material().emission = Color(0, 0, 0.8f);
  Color glowing = at(shot("emission_on"), red_face);
  EXPECT_GT(glowing.b, plain.b + 0.6f);
  EXPECT_NEAR(glowing.r, plain.r, 0.03f);

  // A white box far away is nearly the horizon colour; the same box near is white.
  auto white = std::make_shared<Material>();
  GameObject* far_box = rt.create_object("Far");
  far_box->transform().set_position({0, 1.0f, 600});
  far_box->transform().set_local_scale({60, 60, 60});
  far_box->add_component<MeshRenderer>()->set_shared_material(white);
  // The box would otherwise risk being cut off by the far plane. Its near face, 30 in front of its
  // centre at 600, is the point at z = 570 that is sampled.
  scene.camera->far_clip = 2000;
  Pixels px = shot("fog");
  Color far_c = at(px, project(*scene.camera, {0, 1.0f, 570}, kW, kH));
  Color sky = scene.camera->background;
  EXPECT_LT(std::fabs(far_c.r - sky.r) + std::fabs(far_c.g - sky.g) + std::fabs(far_c.b - sky.b),
            0.12f);
  // The fog stays off for the rest of this test, so the glass is judged without it.
  renderer.settings().fog_density = 0;
  Color clear_c = at(shot("no_fog"), project(*scene.camera, {0, 1.0f, 570}, kW, kH));
  EXPECT_GT(clear_c.r, far_c.r + 0.2f);

  // Half-transparent green glass in front of the red cube: both colours show.
  auto glass = std::make_shared<Material>();
  glass->color = Color(0, 1, 0, 0.5f);
  glass->transparent = true;
  GameObject* pane = rt.create_object("Glass");
  // Stands in front of the cube's near face at z = -0.5, and at 1.5 wide and high it covers the
  // sampled point.
  pane->transform().set_position({0, 0.5f, -1.5f});
  pane->transform().set_local_scale({1.5f, 1.5f, 0.05f});
  pane->add_component<MeshRenderer>()->set_shared_material(glass);
  // Removes the blue glow set earlier, so the cube behind the glass is plain red again.
  scene.red_cube->get_component<MeshRenderer>()->material().emission = Color::black();
  Color through = at(shot("glass"), red_face);
  // An opaque pane would hide the red, and one that was not drawn would leave no green; both
  // bounds together need a blend.
  EXPECT_GT(through.r, 0.15f);
  EXPECT_GT(through.g, 0.25f);
}

TEST_F(OffscreenRender, ACameraWithATargetTextureDrawsIntoIt) {
  GameObject* o = rt.create_object("Mirror camera");
  // Level with the middle of the red cube and unrotated, so the cube fills the centre of the 64 by
  // 64 picture.
  o->transform().set_position({0, 0.5f, -3});
  auto* cam = o->add_component<Camera>();
  cam->target_texture = std::make_shared<RenderTexture>();
  cam->target_texture->width = 64;
  cam->target_texture->height = 64;
  renderer.render();  // the runtime's render phase: targets are drawn even with no window
  Pixels px = renderer.read_pixels(*cam->target_texture);
  dump_png(px, "target_texture");
  ASSERT_EQ(px.width, 64);
  Color c = px.at(32, 32);  // straight at the red cube
  EXPECT_GT(c.r, 3 * c.g);
  EXPECT_EQ(renderer.window_camera(), scene.camera) << "a camera with a target is not the window's";
}

TEST(WindowCamera, HighestDepthWinsAndMainCameraBreaksTies) {
  struct Case {
    int depth_a, depth_b;
    bool a_main, b_main, b_enabled;
    char want;  // 'a' or 'b'
  };
  // Ties are tried with the tag on either camera, so creation order alone cannot pass. The last
  // two rows show that a disabled camera loses despite its depth, and that depth outranks the tag.
  const Case cases[] = {
      {0, 1, false, false, true, 'b'},  {2, 1, false, false, true, 'a'},
      {1, 1, false, true, true, 'b'},   {1, 1, true, false, true, 'a'},
      {0, 5, false, false, false, 'a'}, {3, 1, false, true, true, 'a'},
  };
  Runtime rt;
  OffscreenContext gl(rt);
  for (const Case& c : cases) {
    GameObject* a = rt.create_object("A");
    GameObject* b = rt.create_object("B");
    auto* ca = a->add_component<Camera>();
    auto* cb = b->add_component<Camera>();
    ca->depth = c.depth_a;
    cb->depth = c.depth_b;
    if (c.a_main) a->set_tag("MainCamera");
    if (c.b_main) b->set_tag("MainCamera");
    cb->set_enabled(c.b_enabled);
    EXPECT_EQ(gl.renderer().window_camera(), c.want == 'a' ? ca : cb)
        << c.depth_a << " " << c.depth_b << " " << c.a_main << c.b_main << c.b_enabled;
    // The runtime is shared by the cases and no frame runs between them, so the cameras must go at
    // once or they would compete in the next case.
    rt.destroy_immediate(a);
    rt.destroy_immediate(b);
  }
}

TEST(Materials, ARenderersOwnMaterialIsACopyTheSharedOneIsNot) {
  Runtime rt;
  auto shared = std::make_shared<Material>();
  shared->name = "paint";
  auto* r1 = rt.create_object("A")->add_component<MeshRenderer>();
  auto* r2 = rt.create_object("B")->add_component<MeshRenderer>();
  r1->set_shared_material(shared);
  r2->set_shared_material(shared);
  // Changed after both renderers were given the material, which shows that they refer to it and
  // did not copy it.
  shared->color = Color(0, 1, 0);
  EXPECT_EQ(r1->shared_material()->color, Color(0, 1, 0));
  // The first call replaces the shared material of this renderer with its own copy, which
  // shared_material() then returns too.
  r1->material().color = Color(1, 0, 0);
  EXPECT_EQ(r2->shared_material()->color, Color(0, 1, 0)) << "the others keep the shared colour";
  EXPECT_NE(r1->shared_material(), shared);
  EXPECT_EQ(r1->shared_material()->name, "paint (Instance)");
  // The address must stay the same on later calls; a new copy each time would leave this pointer
  // referring to a material no longer in use.
  Material* own = &r1->material();
  EXPECT_EQ(&r1->material(), own) << "made once";
  EXPECT_EQ(r2->material().color, Color(0, 1, 0));
}

}  // namespace
}  // namespace engine::test
