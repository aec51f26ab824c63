#pragma once
// Shared enumerations of the banded report engine. Lengths are millimetres throughout.

// Where a band prints. A report prints btHeader at the top and btFooter at the bottom of every
// page, btTitle once on the first page, btColumnHeader below the header of every page, btDetail
// once per record, btSummary once after the last record. Inside a group, btGroupHeader prints
// when the group's break value starts and btGroupFooter when it ends. Inside a sub-detail,
// btHeader/btTitle print once before its records, btColumnHeader also on every new page while it
// runs, and btSummary/btFooter once after its records.
enum TRLBandType { btHeader, btTitle, btColumnHeader, btDetail, btSummary, btFooter, btGroupHeader, btGroupFooter };

// btDetail: a sub-detail runs after each record of its master; btSummary: once, after the
// master's summary bands; spGroup: after the footers of the group it is attached to
// (TRLGroup::AttachSubDetail), once per run of the group's break value.
enum TRLSubDetailPositioning { spDetail, spSummary, spGroup };

// pbBeforePrint: the band (or sub-detail) starts on a new page unless the page holds nothing
// yet below its page-start bands.
enum TRLPageBreaking { pbNone, pbBeforePrint };

enum TRLPageOrientation { poPortrait, poLandscape };

enum TRLTextAlignment { taLeftJustify, taCenter, taRightJustify };

// Values a system-information element prints.
enum TRLInfoType {
  itPageNumber,      // "N"
  itLastPageNumber,  // "M" (known once every page is laid out)
  itPagePreview,     // "N/M"
  itPageOfPages,     // "N de M"
  itDate,            // the report's date, "dd/mm/yyyy"
  itHour,            // the report's time, "hh:nn:ss"
  itFullDate         // "dd/mm/yyyy hh:nn:ss"
};

// Running results of a record field.
enum TRLResultInfo { riSum, riCount, riMin, riMax, riAverage };
