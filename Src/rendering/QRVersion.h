#pragma once
// The QR version table: block structure of every version (1..40) at the four
// error-correction levels and the alignment pattern positions.

#include "rendering/QRMatrix.h"

#include <vector>

// A group of blocks of the same size.
class TECB {
public:
    TECB(int Count, int DataCodewords) : FCount(Count), FDataCodewords(DataCodewords) {}
    int GetCount() const { return FCount; }
    int GetDataCodewords() const { return FDataCodewords; }

private:
    int FCount;
    int FDataCodewords;
};

// The block structure of one version at one level; the group with fewer data
// codewords first.
class TECBlocks {
public:
    TECBlocks(int ECCodewordsPerBlock, const TECB& ECBlocks1);
    TECBlocks(int ECCodewordsPerBlock, const TECB& ECBlocks1, const TECB& ECBlocks2);
    int GetECCodewordsPerBlock() const { return FECCodewordsPerBlock; }
    const std::vector<TECB>& GetECBlocks() const { return FECBlocks; }
    int GetNumBlocks() const;
    int GetTotalECCodewords() const { return FECCodewordsPerBlock * GetNumBlocks(); }

private:
    int FECCodewordsPerBlock;
    std::vector<TECB> FECBlocks;
};

class TVersion {
public:
    // The record of a version 1..40; nullptr for any other number. Records are
    // constants shared by every caller.
    static const TVersion* GetVersionForNumber(int VersionNum);
    // The smallest version whose data codewords at the level hold
    // (NumInputBits + 7) div 8 bytes; nullptr when none does.
    static const TVersion* ChooseVersion(int NumInputBits, const TErrorCorrectionLevel& ecLevel);

    int GetVersionNumber() const { return FVersionNumber; }
    const std::vector<int>& GetAlignmentPatternCenters() const;
    int GetTotalCodewords() const { return FTotalCodewords; }
    // Error-correction codewords per block of the L entry.
    int GetECCodewords() const { return FECCodewords; }
    const TECBlocks& GetECBlocksForLevel(const TErrorCorrectionLevel& ECLevel) const
    {
        return FECBlocks[ECLevel.Ordinal()];
    }
    int GetDimensionForVersion() const { return 17 + 4 * FVersionNumber; }

    TVersion(int VersionNumber, std::vector<TECBlocks> ECBlocks);

private:
    int FVersionNumber;
    std::vector<TECBlocks> FECBlocks; // L, M, Q, H
    int FTotalCodewords = 0;
    int FECCodewords = 0;
};
