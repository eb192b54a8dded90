// Tells which capture chips the board has, and reports them as child devices so that their drivers get loaded.

#include <cstring>

#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registry.h"

namespace zrv::mini::mm {
namespace {

// ---- Detection ----

// The I2C addresses at which early boards have an identifying latch, and the answer of a board without one.
constexpr uint8_t kLatchWithAudio = 0x70;
constexpr uint8_t kLatchWithTable = 0x76;
constexpr uint8_t kLatchWithoutAudio = 0x78;
constexpr uint8_t kNoLatch = 0xFF;

enum DecoderType : uint32_t { kI2cDecoderA = 2, kI2cDecoderB = 3, kVipDecoder = 6, kNamedDecoder = 7 };

constexpr uint32_t kUnknownTuner = 31;
constexpr uint32_t kListedTuners[] = {1, 2, 6, 8, 12, 15, 29};
enum AudioType : uint32_t { kMonoAudio = 3, kStereoAudio = 4, kAudioWithoutTuner = 9, kNoAudio = 15 };

constexpr ValueName kDecoderType{kCaptureKey, u"Decoder Type"};

using LowNibble = BitField<3, 0>;

struct Fittings {
  uint32_t tuner = 0;
  uint32_t audio = 0;
  bool tunerFlag = false;
  uint32_t decoderOptions = 0;
  uint32_t decoder = 0;
};

Fittings FittingsInTable(const BoardTable& table) {
  const auto& bytes = table.data;
  // An empty table or an unknown revision gives decoder 0, which ClassifyCaptureHardware takes as
  // no capture hardware.
  if (table.length == 0 || table.revision > 1) return {};
  if (table.revision == 0) {
    return {.tuner = bytes[0], .audio = LowNibble::Get(bytes[3]), .decoder = BitField<2, 0>::Get(bytes[2])};
  }
  // Revision 1 packs flags beside the numbers, so each is masked out: a first byte of 0x26 gives
  // tuner 6. Revision 0 uses that whole byte as the tuner.
  return {.tuner = BitField<4, 0>::Get(bytes[0]),
          .audio = LowNibble::Get(bytes[1]),
          .tunerFlag = Bit<7>::Get(bytes[3]),
          .decoderOptions = BitField<6, 5>::Get(bytes[4]),
          .decoder = LowNibble::Get(bytes[5])};
}

Fittings FindFittings(uint8_t decoderId, uint8_t probeByte, const BoardTable& table) {
  using IsStereo = Bit<4>;
  switch (decoderId) {
    case kLatchWithAudio:
      // The probe byte holds the tuner in its low four bits and the stereo mark in bit 4: 0x18
      // means tuner 8 with stereo audio.
      return {.tuner = LowNibble::Get(probeByte),
              .audio = IsStereo::Get(probeByte) ? kStereoAudio : kMonoAudio,
              .decoder = kI2cDecoderA};
    case kLatchWithoutAudio: return {.tuner = LowNibble::Get(probeByte), .decoder = kI2cDecoderA};
    case kLatchWithTable:
    case kNoLatch: return FittingsInTable(table);
    default: return {};
  }
}

// ---- Children ----

struct Child {
  Flags<Detected> presentWith;
  std::u16string_view prefix;  // Empty for the decoder, whose name depends on its type.
  ULONG uid;
};

// The position in this table is the child index that MmGetChildDescriptor works with. The entry
// without a prefix is the decoder, whose name and uid NameOf picks by type.
constexpr Child kChildren[] = {
    {Detected::kTuner, u"NTzrvvtu", 0x80000003},           {{Detected::kDecoder, Detected::kVipDecoder}},
    {Detected::kVipDecoderAudio, u"NTzrvvra", 0x80000009}, {Detected::kAudio, u"NTzrvvxs", 0x80000005},
    {Detected::kClosedCaptions, u"NTzrvvmd", 0x80000007},  {Detected::kListedTunerExtra, u"NTzrvvpd", 0x8000000C},
    {Detected::kUnlistedTuner, u"NTzrvvtt", 0x8000000D},
};

constexpr ULONG kI2cDecoderUid = 0x80000004;
constexpr ULONG kVipDecoderUid = 0x80000008;
constexpr ULONG kNamedDecoderUid = 0x8000000B;

struct ChildName {
  std::array<char16_t, 16> text;
  size_t length;  // With the terminator.
  ULONG uid;
};

ChildName VersionedName(const MmInstance& mm, std::u16string_view prefix, ULONG uid) {
  std::array<char16_t, 3> version{};
  // If the registry has no version, the name ends in "xx", so the tuner becomes NTzrvvtuxx.
  if (!MmReadRegistry(mm, {kCaptureKey, u"PnP ID Version"}, std::as_writable_bytes(std::span(version)))) {
    version = {u'x', u'x'};
  }
  // The last place is overwritten whatever the registry held, so the name always ends in a
  // terminator.
  version.back() = u'\0';
  // A prefix of 8 characters plus 3 for the version makes 11. The copy below does not check the
  // size, so a prefix may have at most 13 characters to fit the 16 places.
  ChildName name{.text = {}, .length = prefix.size() + version.size(), .uid = uid};
  std::ranges::copy(version, std::ranges::copy(prefix, name.text.begin()).out);
  return name;
}

std::optional<ChildName> NameOf(const MmInstance& mm, const Child& child) {
  if (!mm.board.detected.bits.Any(child.presentWith)) return std::nullopt;
  if (!child.prefix.empty()) return VersionedName(mm, child.prefix, child.uid);
  // A decoder type stored in the registry takes precedence over the detected one.
  switch (ReadNumber(mm, kDecoderType).value_or(mm.board.detected.decoderType)) {
    case kI2cDecoderA:
    case kI2cDecoderB: return VersionedName(mm, u"NTzrvvbt", kI2cDecoderUid);
    case kVipDecoder: return VersionedName(mm, u"NTzrvvrv", kVipDecoderUid);
    case kNamedDecoder: return ChildName{mm.options.PhilipsEnumID, mm.options.PhilipsEnumID.size(), kNamedDecoderUid};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<CaptureHardware> ClassifyCaptureHardware(uint8_t decoderId, uint8_t probeByte, const BoardTable& table) {
  const Fittings fitted = FindFittings(decoderId, probeByte, table);
  const bool onI2c = fitted.decoder == kI2cDecoderA || fitted.decoder == kI2cDecoderB;
  const bool onVip = fitted.decoder == kVipDecoder;
  // Without a known decoder nothing is reported, even if the table names a tuner.
  if (!onI2c && !onVip && fitted.decoder != kNamedDecoder) return std::nullopt;

  // Both 0 and 31 count as no tuner.
  const bool hasTuner = fitted.tuner != 0 && fitted.tuner != kUnknownTuner;
  const bool listed = std::ranges::count(kListedTuners, fitted.tuner) != 0;
  Flags<Detected> bits = onVip ? Detected::kVipDecoder : Detected::kDecoder;
  bits.Set(Detected::kVipDecoderAudio, onVip && fitted.decoderOptions != 0);
  bits.Set(Detected::kClosedCaptions, onI2c || onVip);
  bits.Set(Detected::kTuner, hasTuner);
  // With a tuner, every audio code but 15 means audio; without one, only code 9 does. For
  // instance, a VIP decoder with tuner 8, audio 4 and the tuner flag set gets the decoder, closed
  // captions, tuner, audio and listed-tuner bits, while tuner 5 would get the unlisted-tuner bit
  // instead of the last.
  bits.Set(Detected::kAudio, hasTuner ? fitted.audio != kNoAudio : fitted.audio == kAudioWithoutTuner);
  bits.Set(Detected::kListedTunerExtra, listed && fitted.tunerFlag);
  bits.Set(Detected::kUnlistedTuner, hasTuner && !listed);
  return CaptureHardware{bits, static_cast<uint16_t>(fitted.decoder)};
}

// No board that this driver starts has an identifying latch, so the table alone decides.
void DetectCaptureHardware(MmInstance& mm) {
  const auto found = ClassifyCaptureHardware(kNoLatch, 0, mm.board.multimedia);
  // A secondary instance records 0 even if its table lists hardware. The detected bits are then
  // left as they were, and no decoder type is stored.
  if (!found || mm.Has(MM_FLAG_SECONDARY)) return WriteDword(mm, {kCaptureKey, u"Hardware Detection"}, 0);
  mm.board.detected = *found;
  MmWriteRegistry(mm, kDecoderType, std::as_bytes(std::span(&found->decoderType, 1)));
}

VP_STATUS MmGetChildDescriptor(MmInstance* instance, const VIDEO_CHILD_ENUM_INFO& child, VIDEO_CHILD_TYPE& type,
                               void* descriptor, ULONG& uid) {
  MmInstance& mm = *instance;
  // The first index ever asked for becomes the base, whatever number the system starts with. If
  // that is 1, a later 3 means entry 2 of the table.
  if (!mm.firstChildIndex) mm.firstChildIndex = child.ChildIndex;
  // Unsigned, so an index below the base wraps to a huge number and ends the enumeration at the
  // next check.
  const uint32_t index = child.ChildIndex - *mm.firstChildIndex;
  if (index >= std::size(kChildren)) return ERROR_NO_MORE_DEVICES;
  const std::optional<ChildName> name = NameOf(mm, kChildren[index]);
  // Tells the video port to skip this child and go on to the next, which is how entries for chips
  // that are not fitted are passed over.
  if (!name) return ERROR_INVALID_NAME;

  const auto text = std::as_bytes(std::span(name->text).first(name->length));
  // Copies bytes, not characters: 11 characters are 22 bytes, and never more than the system's
  // buffer holds.
  std::copy_n(text.begin(), std::min<size_t>(text.size(), child.ChildDescriptorSize),
              static_cast<std::byte*>(descriptor));
  type = Other;
  uid = name->uid;
  // This is the success answer: the child is valid, and the system should ask for another.
  return ERROR_MORE_DATA;
}

}  // namespace zrv::mini::mm
