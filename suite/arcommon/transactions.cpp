#include "suite/arcommon/transactions.h"

#include "platform/base/date.h"

namespace arc {

BatchIdentity batch_of(const arActivityInfo& context) {
  BatchIdentity batch;
  if (const arBatchInfo* info = context.batch_info) {
    if (info->application[0]) batch.application = text_of(info->application);
    batch.id = text_of(info->batch_id);
    batch.source = info->source;
    batch.type = info->type;
    batch.location = text_of(info->location);
  }
  return batch;
}

void stamp_line(arTransactionNode& line, arActivityInfo& context, const BatchIdentity& batch, const x_date_type& today) {
  if (!xd_valid_date(line.TDATE)) line.TDATE = today;
  if (line.TENTLIN <= 0) line.TENTLIN = context.next_entry_line;
  line.TRUN = context.run;
  line.TSEQ = ++context.last_sequence;
  set_text(line.TAPPL, batch.application);
  set_text(line.TBATCH, batch.id);
  line.TSOURCE = batch.source;
}

void write_transaction(TransactionRecord& t, const arTransactionNode& line, const OpenAmounts& open,
                     std::string_view location) {
  using namespace transaction;
  t.clear();
  t.put_field(TCUST, line.TCUST);
  t.put(TDATE, line.TDATE);
  t.put(TRUN, line.TRUN);
  t.put(TSEQ, line.TSEQ);
  t.put(TYPE, line.TYPE);
  t.put(TATYPE, line.TATYPE);
  t.put_field(TINV, line.TINV);
  t.put_field(TDRAW, line.TDRAW);
  t.put(TREFDAT, line.TREFDAT);
  t.put(TDUEDAT, line.due_date);
  t.put(TDISDAT, line.discount_date);
  t.put(TDEPTYN, line.TDEPTYN);
  t.put_field(TDEPTYA, line.TDEPTYA);
  t.put(TPMTTYP, line.TPMTTYP);
  t.put_field(TPMT, line.TPMT);
  t.put_field(TBANK, line.TBANK);
  t.put(TDEPDAT, line.TDEPDAT);
  t.put_field(TDEPID, line.TDEPID);
  t.put(TDEPSEQ, line.TDEPSEQ);
  t.put(TADJTA, line.adjustment_kind);
  t.put(TADJTYN, line.TADJTYN);
  t.put_field(TADJTYA, line.adjustment_type_text);
  t.put_field(TADJ, line.adjustment_id);
  t.put_field(TCNTRT, line.TCNTRT);
  t.put_field(TCNTRTI, line.TCNTRTI);
  t.put_field(TJOB, line.TJOB);
  t.put_field(TEXTRA, line.TEXTRA);
  t.put_field(TPHASE, line.TPHASE);
  t.put_field(TCAT, line.TCAT);
  t.put_field(TTAXGP, line.TTAXGP);
  t.put_field(TTAXID, line.TTAXID);
  t.put_field(TTAXEX, line.TTAXEX);
  t.put(TTAXABL, static_cast<double>(cents(line.TTAXABL)));
  t.put_field(TVEND, line.TVEND);
  t.put_field(TAPINV, line.TAPINV);
  t.put(TAPID, line.TAPID);
  t.put_field(TREF, line.TREF);
  t.put_field(TDESC, line.TDESC);
  t.put_field(TDA, line.TDA);
  t.put_field(TCA, line.TCA);
  t.put_field(TDA2, line.TDA2);
  t.put_field(TCA2, line.TCA2);
  t.put(TADATE, line.TADATE);
  t.put(TGLJRN, line.TGLJRN);
  t.put(TUNTBIL, static_cast<double>(open.units));
  t.put(TAMT, static_cast<double>(open.amount + open.prepayment));
  t.put(TRETAMT, static_cast<double>(open.retainage));
  t.put(TENTLIN, line.TENTLIN);
  t.put(TSTATYP, line.RSTYPE);
  t.put(TACTDAT, line.RDATE);
  t.put(TSTASEQ, line.RSSEQ);
  t.put(TACTSEQ, line.RASEQ);
  t.put(TDSTSEQ, line.RDSEQ);
  t.put(TWRKORD, line.RWRKORD);
  t.put(TWOITEM, line.RWOITEM);
  t.put_field(TSLNAME, line.RSLNAME);
  t.put_field(TAPPL, line.TAPPL);
  t.put_field(TBATCH, line.TBATCH);
  t.put(TSOURCE, line.TSOURCE);
  t.put(TRDPLOC, location);
  t.write();
}

std::string retainage_account(const DistributionRecord& d) {
  using namespace distribution;
  const std::string tax_account = d.text(RTXRTA);
  return d.whole(RTYPE) == AR_AMOUNT_TAX && !tax_account.empty() ? tax_account : d.text(RRETA);
}

}  // namespace arc
