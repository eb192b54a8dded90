// The video port's AGP services: reserve a range of the aperture, back its pages, and map them into a process.
#pragma once

#include <ntdef.h>

enum VIDEO_PORT_CACHE_TYPE { VpNonCached, VpWriteCombined, VpCached };

inline constexpr USHORT VIDEO_PORT_AGP_INTERFACE_VERSION_1 = 1;
inline constexpr USHORT VIDEO_PORT_AGP_INTERFACE_VERSION_2 = 2;

// Counts and offsets are in pages.
struct VIDEO_PORT_AGP_INTERFACE : INTERFACE {
  PHYSICAL_ADDRESS (*AgpReservePhysical)(PVOID extension, ULONG pages, VIDEO_PORT_CACHE_TYPE caching, PVOID* physical);
  void (*AgpReleasePhysical)(PVOID extension, PVOID physical);
  BOOLEAN (*AgpCommitPhysical)(PVOID extension, PVOID physical, ULONG pages, ULONG offset);
  void (*AgpFreePhysical)(PVOID extension, PVOID physical, ULONG pages, ULONG offset);
  // A null process reserves kernel address space.
  PVOID (*AgpReserveVirtual)(PVOID extension, HANDLE process, PVOID physical, PVOID* reservation);
  void (*AgpReleaseVirtual)(PVOID extension, PVOID reservation);
  // Answers the address of the first page committed.
  PVOID (*AgpCommitVirtual)(PVOID extension, PVOID reservation, ULONG pages, ULONG offset);
  void (*AgpFreeVirtual)(PVOID extension, PVOID reservation, ULONG pages, ULONG offset);
  ULONGLONG AgpAllocationLimit;
};

struct VIDEO_PORT_AGP_INTERFACE_2 : VIDEO_PORT_AGP_INTERFACE {
  BOOLEAN (*AgpSetRate)(PVOID extension, ULONG rate);
};
