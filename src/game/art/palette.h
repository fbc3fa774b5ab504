/*
 * Packs each colour as 0xRRGGBB in a compile-time constant, with no alpha byte. Raster and
 * VoxelBuilder split such a value with shifts of 16 and 8 and a mask of 255, and take opacity as a
 * separate argument. A value with bits above the low 24 would lose them there without any error.
 */
#pragma once
// The game's colours: one bright, sunny palette shared by every model, icon and effect.
#include <cstdint>

namespace art::palette {

// Read by bytes, 0x8fd3ff is red 143, green 211 and blue 255.
constexpr uint32_t kSky = 0x8fd3ff;
constexpr uint32_t kFog = 0xcdeeff;
constexpr uint32_t kGrass = 0x7fd65a;
constexpr uint32_t kGrassDark = 0x62bf45;
constexpr uint32_t kGrassLight = 0x9be36f;
constexpr uint32_t kDirt = 0xb88a58;
constexpr uint32_t kAsphalt = 0x4b4f5c;
constexpr uint32_t kAsphaltDark = 0x3e424d;
constexpr uint32_t kKerb = 0xc9ccd4;
constexpr uint32_t kMarkingWhite = 0xf4f4f0;
constexpr uint32_t kMarkingYellow = 0xffd23f;
constexpr uint32_t kTrunk = 0x8b5a2b;
constexpr uint32_t kLeaves = 0x3fa34d;
constexpr uint32_t kLeavesLight = 0x5cc263;
constexpr uint32_t kLeavesDark = 0x2f8a3e;
constexpr uint32_t kStone = 0x9aa3ad;
constexpr uint32_t kStoneDark = 0x7d8590;

// 250 in each channel, just under the 255 of kEyeWhite.
constexpr uint32_t kFeatherWhite = 0xfafafa;
constexpr uint32_t kBeak = 0xff9f1c;
constexpr uint32_t kLegs = 0xf08a12;
constexpr uint32_t kComb = 0xe63946;
constexpr uint32_t kEye = 0x1d1d24;
constexpr uint32_t kEyeWhite = 0xffffff;

constexpr uint32_t kGold = 0xffc83d;
constexpr uint32_t kGoldDark = 0xe09b1a;
constexpr uint32_t kSilver = 0xd5dbe3;
constexpr uint32_t kBronze = 0xcd7f32;
constexpr uint32_t kRuby = 0xe0115f;
constexpr uint32_t kSapphire = 0x2f6fe4;
constexpr uint32_t kEmerald = 0x21c07a;
constexpr uint32_t kDiamond = 0x9ff3ff;

constexpr uint32_t kCoin = 0xffcf33;
constexpr uint32_t kSpeed = 0xffe14d;
constexpr uint32_t kSpeedBolt = 0xff7b00;
constexpr uint32_t kShield = 0x3fa9f5;
constexpr uint32_t kShieldRim = 0xe8f6ff;

constexpr uint32_t kGlass = 0x9fd8f2;
constexpr uint32_t kTyre = 0x22242a;
constexpr uint32_t kHub = 0xbfc5cc;
constexpr uint32_t kHeadlight = 0xfff6b0;
constexpr uint32_t kTaillight = 0xff3b3b;

constexpr uint32_t kUiPanel = 0x2b2d42;
constexpr uint32_t kUiAccent = 0xffb703;
constexpr uint32_t kUiGood = 0x52b788;
// Equal to kComb but a constant of its own, so either can change without moving the other.
constexpr uint32_t kUiBad = 0xe63946;

}  // namespace art::palette
