/*
 * Assembles statements from the pieces a parser hands over, then checks and stores them. Texts,
 * term lists, literals, heads, bodies and clauses wait in pools and are passed around as handles;
 * a method that uses up a piece also releases its handle, which must not be used again. The finish
 * methods move the parts out of the pools, pass them to the checks or the store, and restart the
 * variable numbering. Named constants, the integer bound, the largest number seen and the weight
 * format outlive a statement, so the order of statements matters.
 */
#include "input/builder.hpp"

#include "driver/options.hpp"
#include "driver/report.hpp"
#include "input/checks.hpp"
#include "input/query.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <limits>

namespace qor {

PROGRAM_BUILDER programBuilder;

namespace {

// Only the ASCII letters A to Z count, so a name starting with a quote or an underscore is not
// taken for a variable.
bool startsWithCapital(std::string_view name) {
    return !name.empty() && name.front() >= 'A' && name.front() <= 'Z';
}

// The span points into the list's backing array and must not be kept beyond the call that was
// given the list.
std::span<const TERM> spanOf(std::initializer_list<TERM> terms) {
    return {terms.begin(), terms.size()};
}

} // namespace

// ---------------------------------------------------------------- texts

HANDLE PROGRAM_BUILDER::keepText(std::string_view text) {
    const HANDLE handle = texts_.acquire();
    texts_[handle].assign(text);
    return handle;
}

void PROGRAM_BUILDER::releaseText(HANDLE handle) {
    if (handle == NO_HANDLE) return;
    texts_[handle].clear();
    texts_.release(handle);
}

// A part that was left out arrives as NO_HANDLE and becomes an empty string. The text is copied
// before the release, which clears the slot.
std::string PROGRAM_BUILDER::takeText(HANDLE handle) {
    if (handle == NO_HANDLE) return {};
    std::string text = texts_[handle];
    releaseText(handle);
    return text;
}

// ---------------------------------------------------------------- terms

TERM PROGRAM_BUILDER::variable(std::string_view name) {
    // Variables are numbered by first occurrence within a statement: X, Y, X become 0, 1, 0.
    const auto found = variables_.find(name);
    if (found != variables_.end()) return found->second;
    const TERM term = TERM::variable(variableCount_++);
    variables_.emplace(std::string(name), term);
    return term;
}

void PROGRAM_BUILDER::resetVariables() {
    // Clearing a hash map touches every bucket: skip it for ground statements,
    // and start afresh after a statement with very many variables.
    if (variables_.bucket_count() > 256) {
        variables_ = TEXT_MAP{};
    } else if (!variables_.empty()) {
        variables_.clear();
    }
    // The count goes back to zero even when the map is empty, because anonymous variables raise it
    // without entering the map.
    variableCount_ = 0;
}

// Named constants are tried first, then the capital letter that marks a variable; anything else is
// a plain constant. acceptConstantName refuses capitalised names, so the first two cases cannot
// compete for a name.
TERM PROGRAM_BUILDER::nameTerm(HANDLE name) {
    const std::string_view written = text(name);
    TERM term;
    const auto named =
        namedConstants_.empty() ? namedConstants_.end() : namedConstants_.find(written);
    if (named != namedConstants_.end()) {
        term = named->second;
    } else if (startsWithCapital(written)) {
        term = variable(written);
    } else {
        term = TERM::constant(written);
    }
    // The view in `written` points into this slot, so the release has to wait until the term is
    // built.
    releaseText(name);
    return term;
}

TERM PROGRAM_BUILDER::numberTerm(int32_t value) {
    if (options.maxInt != -1 && value > options.maxInt)
        reportParserError("number outside of given integer range");
    // Remembered so that a later #maxint below a number already read can be reported by setMaxint.
    largestNumber_ = std::max(largestNumber_, value);
    return TERM::integer(value);
}

// The fresh number is not entered in variables_, so two anonymous variables of one statement are
// never the same variable.
TERM PROGRAM_BUILDER::anonymousVariable() {
    return TERM::variable(variableCount_++);
}

void PROGRAM_BUILDER::requireMaxint() {
    if (options.maxInt != -1) return;
    reportParserError("#maxint used but no upper integer bound (option -N) given");
    // From here on the bound counts as set: the missing bound is reported once, and callers have a
    // value to build their term with.
    options.maxInt = 0;
}

TERM PROGRAM_BUILDER::maxintTerm() {
    requireMaxint();
    return TERM::integer(options.maxInt);
}

// The term comes back unchanged after the report, so the caller still has a term to go on with.
TERM PROGRAM_BUILDER::negatedTerm(TERM term) {
    reportParserError("Cannot use true negation for terms");
    return term;
}

int32_t PROGRAM_BUILDER::unsignedValue(HANDLE digits) {
    // The scanner refuses numbers of more than nine digits, so this fits.
    int32_t value = 0;
    // For "42" the value goes 0, 4, 42. The text must consist of digits only, as no character is
    // checked here; an empty text gives 0.
    for (const char digit : text(digits))
        value = value * 10 + (digit - '0');
    releaseText(digits);
    return value;
}

HANDLE PROGRAM_BUILDER::termList(TERM first) {
    const HANDLE handle = termLists_.acquire();
    termLists_[handle].push_back(first);
    return handle;
}

void PROGRAM_BUILDER::appendTerm(HANDLE list, TERM term) {
    termLists_[list].push_back(term);
}

void PROGRAM_BUILDER::releaseTerms(HANDLE list) {
    if (list == NO_HANDLE) return;
    // The slot has to go back empty, because termList appends to the slot it acquires without
    // clearing it.
    termLists_[list].clear();
    termLists_.release(list);
}

// ---------------------------------------------------------------- literals

HANDLE PROGRAM_BUILDER::newLiteral(ATOM atom) {
    const HANDLE handle = literals_.acquire();
    literals_[handle].atom = std::move(atom);
    literals_[handle].negative = false;
    return handle;
}

// Also used on literals whose atom has just been moved out; assigning a fresh LITERAL gives the
// slot a defined state again.
void PROGRAM_BUILDER::releaseLiteral(HANDLE handle) {
    literals_[handle] = LITERAL{};
    literals_.release(handle);
}

// Successive atoms often share a predicate, so the last index is tried before the name is
// resolved. Arity is compared as well as name, which keeps p(1) and p(1,2) apart.
ATOM PROGRAM_BUILDER::ordinaryAtom(std::string_view name, std::span<const TERM> arguments) {
    // The cached index is checked against the table itself, which stays right
    // when predicates are renamed or the table is replaced.
    if (lastPredicate_ < predicateTable.size() &&
        predicateTable.arity(lastPredicate_) == arguments.size() &&
        predicateTable.name(lastPredicate_) == name)
        return ATOM(lastPredicate_, arguments);
    ATOM atom(name, arguments, PREDICATE_UNDETERMINED);
    lastPredicate_ = atom.predicate();
    return atom;
}

// Strong negation is folded into the predicate name: -p(1) becomes an atom of the predicate "-p",
// which is also entered in program.stronglyNegated. NO_HANDLE for the terms gives an atom without
// arguments.
HANDLE PROGRAM_BUILDER::atom(HANDLE name, HANDLE terms, bool stronglyNegated) {
    std::span<const TERM> arguments;
    if (terms != NO_HANDLE) arguments = termLists_[terms];
    ATOM built;
    if (stronglyNegated) {
        std::string negatedName = "-";
        negatedName += text(name);
        built = ordinaryAtom(negatedName, arguments);
        program.stronglyNegated.insert(built.predicate());
    } else {
        built = ordinaryAtom(text(name), arguments);
    }
    // Name and arguments are read through views into the pools, so both are released only after
    // the atom has been built.
    releaseText(name);
    releaseTerms(terms);
    return newLiteral(std::move(built));
}

HANDLE PROGRAM_BUILDER::builtin(uint32_t predicate, std::initializer_list<TERM> arguments) {
    return newLiteral(ATOM(predicate, spanOf(arguments)));
}

HANDLE PROGRAM_BUILDER::arithmeticBuiltin(uint32_t predicate,
                                          std::initializer_list<TERM> arguments) {
    // The literal is built even after the report, so the caller gets a valid handle either way.
    if (options.maxInt == -1)
        reportParserError("arithmetics is only supported if #maxint has been set");
    return builtin(predicate, arguments);
}

// The bound travels as a third argument: with a bound of 10, the operands X and Y give the
// arguments X, Y, 10. requireMaxint runs first so that the -1 for "not set" never gets into the
// atom.
HANDLE PROGRAM_BUILDER::maxintBuiltin(uint32_t predicate, TERM left, TERM right) {
    requireMaxint();
    return builtin(predicate, {left, right, TERM::integer(options.maxInt)});
}

HANDLE PROGRAM_BUILDER::negate(HANDLE literal) {
    literals_[literal].negative = true;
    return literal;
}

// ---------------------------------------------------------------- aggregates

HANDLE PROGRAM_BUILDER::aggregate(int32_t code, HANDLE terms, HANDLE body) {
    const HANDLE handle = aggregates_.acquire();
    PENDING_AGGREGATE& pending = aggregates_[handle];
    pending.code = code;
    if (code == AGGREGATE_ANY || code == AGGREGATE_AVG) {
        reportParserError(std::string("Unsupported aggregate predicate ") + aggregateName(code));
    } else {
        pending.function.reset(AGGREGATEFUNCTION::create(code, std::move(termLists_[terms]),
                                                         std::move(bodies_[body])));
    }
    releaseTerms(terms);
    releaseBody(body);
    return handle;
}

void PROGRAM_BUILDER::releaseAggregate(HANDLE aggregate) {
    aggregates_[aggregate].function.reset();
    aggregates_.release(aggregate);
}

HANDLE PROGRAM_BUILDER::aggregateLiteral(HANDLE aggregate, std::optional<GUARD> lower,
                                         std::optional<GUARD> upper) {
    PENDING_AGGREGATE& pending = aggregates_[aggregate];
    // The name is fetched before either branch releases the aggregate, because the code it depends
    // on lives in the pooled entry.
    const char* name = aggregateName(pending.code);
    if (!pending.function) {
        // "#any" and "#avg" were reported; they leave a plain atom of that name.
        releaseAggregate(aggregate);
        return newLiteral(ATOM(name, {}, PREDICATE_UNDETERMINED));
    }
    // A missing guard is replaced by the widest bound on its side, both inclusive. With only an
    // upper guard of 5, the record reads from 0 up to 5.
    const GUARD low = lower.value_or(GUARD{TERM::integer(0), true});
    const GUARD high = upper.value_or(GUARD{TERM::integer(AGGREGATE_GUARD_MAX), true});
    auto* record = new AGGREGATE_ATOM;
    record->function = std::move(pending.function);
    record->lowerGuard = low.term;
    record->lowerInclusive = low.inclusive;
    record->upperGuard = high.term;
    record->upperInclusive = high.inclusive;
    // The same variable on both sides, both inclusive, can only be met when it equals the
    // aggregate's value, hence an assignment. A filled-in default is an integer and never
    // qualifies. This is decided on the guards as written, before normaliseGuards receives the
    // record.
    record->assignment =
        low.term.isVariable() && low.term == high.term && low.inclusive == high.inclusive;
    releaseAggregate(aggregate);
    normaliseGuards(*record);
    return newLiteral(ATOM(name, record));
}

// ---------------------------------------------------------------- heads and bodies

HANDLE PROGRAM_BUILDER::head(HANDLE atom) {
    const HANDLE handle = heads_.acquire();
    heads_[handle].push_back(std::move(literals_[atom].atom));
    releaseLiteral(atom);
    return handle;
}

void PROGRAM_BUILDER::appendHead(HANDLE head, HANDLE atom) {
    heads_[head].push_back(std::move(literals_[atom].atom));
    releaseLiteral(atom);
}

void PROGRAM_BUILDER::releaseHead(HANDLE head) {
    if (head == NO_HANDLE) return;
    heads_[head].clear();
    heads_.release(head);
}

HANDLE PROGRAM_BUILDER::body(HANDLE literal) {
    const HANDLE handle = bodies_.acquire();
    bodies_[handle].add(std::move(literals_[literal]));
    releaseLiteral(literal);
    return handle;
}

// Adds the literal unless the body already has it. Short bodies are searched directly; from
// LONG_BODY literals on, a hash index takes over, so that a very long body does not cost quadratic
// time.
void PROGRAM_BUILDER::appendBody(HANDLE body, HANDLE literal) {
    BODY& target = bodies_[body];
    LITERAL& added = literals_[literal];
    if (target.size() < LONG_BODY) {
        if (!target.contains(added)) target.add(std::move(added));
    } else {
        // There is one index for all bodies, valid only for the body and size it was built from.
        // Appending to another body, or finding a different size, forces a rebuild.
        if (indexedBody_ != body || indexedSize_ != target.size()) {
            indexedPositive_.clear();
            indexedNegative_.clear();
            for (const LITERAL& present : target)
                (present.negative ? indexedNegative_ : indexedPositive_).insert(present.atom);
            indexedBody_ = body;
            indexedSize_ = target.size();
        }
        // Separate sets per sign let an atom and its negation stand in the same body. The
        // insertion fails for a duplicate, and it comes before the move because the move may empty
        // the atom.
        if ((added.negative ? indexedNegative_ : indexedPositive_).insert(added.atom)) {
            target.add(std::move(added));
            // Keeping the recorded size in step with the body spares the next append a rebuild.
            ++indexedSize_;
        }
    }
    // Reached for dropped duplicates too, so the literal's handle is given back in either case.
    releaseLiteral(literal);
}

void PROGRAM_BUILDER::releaseBody(HANDLE body) {
    if (body == NO_HANDLE) return;
    // Handles are recycled: without this, a new body with the same handle and size would be
    // checked against the old body's literals.
    if (body == indexedBody_) indexedBody_ = NO_HANDLE;
    bodies_[body] = BODY{};
    bodies_.release(body);
}

// ---------------------------------------------------------------- statements

HANDLE PROGRAM_BUILDER::clause(HANDLE head, HANDLE body) {
    const HANDLE handle = clauses_.acquire();
    // A head of NO_HANDLE is kept for range clauses, so `head` must be a real handle here; `body`
    // may be NO_HANDLE for a fact.
    clauses_[handle] = CLAUSE_VALUE{head, body, NO_HANDLE, NO_HANDLE, false};
    return handle;
}

// Keeps the range unexpanded until finishClause, which knows it by the missing head. The bounds
// share one term list, lower first, and storeRangeFacts reads them by that position.
HANDLE PROGRAM_BUILDER::rangeClause(HANDLE name, bool negated, TERM lower, TERM upper) {
    const HANDLE bounds = termList(lower);
    appendTerm(bounds, upper);
    const HANDLE handle = clauses_.acquire();
    clauses_[handle] = CLAUSE_VALUE{NO_HANDLE, NO_HANDLE, name, bounds, negated};
    return handle;
}

// Each part may be absent, as the release methods called here ignore NO_HANDLE. The clause's own
// slot goes last because `value` refers to it.
void PROGRAM_BUILDER::releaseClause(HANDLE clause) {
    const CLAUSE_VALUE& value = clauses_[clause];
    releaseHead(value.head);
    releaseBody(value.body);
    releaseText(value.rangeName);
    releaseTerms(value.rangeBounds);
    clauses_.release(clause);
}

HANDLE PROGRAM_BUILDER::weights(TERM weight, TERM level, int format) {
    const HANDLE handle = weights_.acquire();
    weights_[handle] = WEIGHTS_VALUE{weight, level, format};
    return handle;
}

void PROGRAM_BUILDER::finishClause(HANDLE clause, bool strict) {
    // Saved because a strict rule switches to the default object only for its own storing; the
    // open object is restored at the end.
    const uint32_t object = program.currentObject;
    if (strict) {
        // Strict rules belong to the default object whatever object is open.
        readerState.strictRulesUsed = true;
        program.currentObject = 0;
    }
    CLAUSE_VALUE& value = clauses_[clause];
    if (value.head == NO_HANDLE) {
        storeRangeFacts(clause);
    } else {
        // Head and body are moved out before releaseClause, which clears their slots.
        std::vector<ATOM> head = std::move(heads_[value.head]);
        // An absent body marks a fact and is kept distinct from a body that is present but empty.
        std::optional<BODY> body;
        if (value.body != NO_HANDLE) body = std::move(bodies_[value.body]);
        releaseClause(clause);
        storeChecked(std::move(head), std::move(body));
    }
    program.currentObject = object;
    resetVariables();
}

// A rule that fails checkRule is dropped without further effect. Otherwise its heads are offered
// to the ancestors first, because storing the rule moves them away.
void PROGRAM_BUILDER::storeChecked(std::vector<ATOM> head, std::optional<BODY> body) {
    if (!checkRule(head, body, variableCount_)) return;
    const PROGRAM_OBJECT& object = program.objects[program.currentObject];
    // Only an object with parents can override anything; the default object, number 0, never does.
    if (program.currentObject != 0 && !object.parents.empty()) {
        // A fact of an intensional predicate goes to the default object's
        // rules, not into this object, so it overrides nothing.
        const bool intensionalFact = head.size() == 1 && !body &&
                                     predicateTable.kind(head.front().predicate()) == PREDICATE_IDB;
        if (!intensionalFact) {
            for (const ATOM& atom : head)
                offerOverridden(atom);
        }
    }
    storeRule(RULE(std::move(head), std::move(body)));
}

void PROGRAM_BUILDER::storeRangeFacts(HANDLE clause) {
    const CLAUSE_VALUE& value = clauses_[clause];
    // Everything needed from the clause is copied before its release, since `value` and the pooled
    // name and bounds must not be read afterwards.
    const bool negated = value.rangeNegated;
    std::string name = negated ? "-" : "";
    name += text(value.rangeName);
    const TERM lower = termLists_[value.rangeBounds][0];
    const TERM upper = termLists_[value.rangeBounds][1];
    releaseClause(clause);
    if (!lower.isInteger() || !upper.isInteger()) {
        reportParserError("integer range boundaries must be numeric constants");
        return;
    }
    const int64_t last = upper.integerValue();
    // The range 3..5 stores facts for 3, 4 and 5, while 5..3 stores none. The 64-bit counter can
    // step past the largest 32-bit bound, where a 32-bit one would overflow and never end.
    for (int64_t value = lower.integerValue(); value <= last; ++value) {
        const TERM argument = TERM::integer(static_cast<int32_t>(value));
        std::vector<ATOM> head;
        head.push_back(ordinaryAtom(name, {&argument, 1}));
        // These atoms do not pass through atom(), so strong negation has to be recorded here as
        // well.
        if (negated) program.stronglyNegated.insert(head.front().predicate());
        storeChecked(std::move(head), std::nullopt);
    }
}

void PROGRAM_BUILDER::finishConstraint(HANDLE body) {
    BODY literals = std::move(bodies_[body]);
    // The moved-from body is released at once, which frees the handle whether or not the check
    // accepts the constraint.
    releaseBody(body);
    if (checkConstraint(literals, variableCount_)) storeConstraint(literals.literals());
    resetVariables();
}

void PROGRAM_BUILDER::finishWeakConstraint(HANDLE body, HANDLE weightsHandle) {
    BODY literals = std::move(bodies_[body]);
    releaseBody(body);
    // Copied rather than referenced, because the slot is released on the next line.
    const WEIGHTS_VALUE weights = weights_[weightsHandle];
    releaseWeights(weightsHandle);
    // Zero means that no format is fixed yet. The first weak constraint fixes it, even if its own
    // checks then fail, and later ones with another format are reported and not stored.
    if (weightFormat_ == 0) weightFormat_ = weights.format;
    if (weights.format != weightFormat_) {
        reportParserError("Weak constraint has different weight-format than others");
    } else if (checkWeakConstraint(literals, weights.weight, weights.level, variableCount_)) {
        storeWeakConstraint(literals.literals(), weights.weight, weights.level);
    }
    resetVariables();
}

void PROGRAM_BUILDER::finishQuery(HANDLE body) {
    BODY literals = std::move(bodies_[body]);
    releaseBody(body);
    // The variable count has to be passed on before resetVariables sets it to zero.
    storeQuery(std::move(literals), variableCount_);
    resetVariables();
}

// ---------------------------------------------------------------- weights

TERM PROGRAM_BUILDER::weightName(HANDLE name) {
    // Named constants are not substituted here; the checks refuse constants.
    const std::string_view written = text(name);
    // A variable used as a weight goes through the same map as the body, so X in both places gets
    // the same number.
    const TERM term = startsWithCapital(written) ? variable(written) : TERM::constant(written);
    releaseText(name);
    return term;
}

// Converts a decimal weight to thousandths: 2.5 gives 2000 + 5 * 100 = 2500. Of 1.2345 only the
// digits 234 are used, which gives 1234 after a report.
TERM PROGRAM_BUILDER::weightNumber(int32_t whole, HANDLE fraction) {
    // Computed in 64 bits because the product can exceed 32 bits: 2147484 already gives
    // 2147484000, above the limit of 2147483647.
    int64_t thousandths = int64_t{whole} * 1000;
    std::string written = std::to_string(whole);
    if (fraction != NO_HANDLE) {
        std::string_view digits = text(fraction);
        written += '.';
        // Takes all digits, before any are cut off, so that the message below can quote the weight
        // as written.
        written += digits;
        if (digits.size() > 3) {
            reportInputError("Number has more precision than supported. Truncated");
            digits = digits.substr(0, 3);
        }
        int64_t scale = 100;
        // The scale runs 100, 10, 1, which is why no more than three digits may reach this loop.
        for (const char digit : digits) {
            thousandths += (digit - '0') * scale;
            scale /= 10;
        }
        releaseText(fraction);
    }
    // Weights are kept in thousandths in a signed 32-bit integer.
    if (thousandths > std::numeric_limits<int32_t>::max()) {
        reportParserError("weight " + written + " is too large");
        thousandths = std::numeric_limits<int32_t>::max();
    }
    return TERM::integer(static_cast<int32_t>(thousandths));
}

// ---------------------------------------------------------------- #const and #maxint

bool PROGRAM_BUILDER::acceptConstantName(std::string_view name) {
    if (startsWithCapital(name)) {
        reportParserError("a constant name cannot start with a capital letter");
    } else if (name.front() == '"') {
        reportParserError("a constant name cannot be a quoted string");
    } else if (namedConstants_.find(name) != namedConstants_.end()) {
        // Terms already built from this name are plain constants and would stay so, while nameTerm
        // would replace later uses; one name would then mean two things.
        reportParserError("cannot redefine named constant '" + std::string(name) + "'");
    } else if (constantTable.lookup(name) != UINT32_MAX) {
        reportParserError("constant term '" + std::string(name) + "' already used");
    } else {
        return true;
    }
    return false;
}

void PROGRAM_BUILDER::defineConstant(HANDLE name, int32_t value) {
    // Going through numberTerm subjects the value to the integer bound and counts it for a later
    // #maxint.
    if (acceptConstantName(text(name)))
        namedConstants_.emplace(std::string(text(name)), numberTerm(value));
    releaseText(name);
}

void PROGRAM_BUILDER::defineConstant(HANDLE name, HANDLE value) {
    if (acceptConstantName(text(name))) {
        if (startsWithCapital(text(value))) {
            reportParserError("a variable cannot be assigned to a named constant");
        } else {
            // The value is taken as a plain constant and not looked up among the named ones, so
            // definitions do not chain.
            namedConstants_.emplace(std::string(text(name)), TERM::constant(text(value)));
        }
    }
    releaseText(name);
    releaseText(value);
}

void PROGRAM_BUILDER::setMaxint(TERM value) {
    // The first bound wins, wherever it was set.
    if (options.maxInt != -1) {
        reportInputError("Cannot redefine #maxint. Ignoring this definition");
    } else if (!value.isInteger()) {
        reportParserError("syntax error in #maxint statement");
    } else {
        options.maxInt = value.integerValue();
        // Numbers read earlier were accepted without a bound, so they are compared now: after a 12
        // in the input, a #maxint of 10 is reported, though the bound stays 10.
        if (options.maxInt < largestNumber_) {
            reportParserError("#maxint must not be less than the maximum integer (" +
                              std::to_string(largestNumber_) + ") occurring in input");
        }
    }
    // A variable written as the bound must not number the next statement's variables.
    resetVariables();
}

// ---------------------------------------------------------------- objects

void PROGRAM_BUILDER::addSuperObject(HANDLE name) {
    const uint32_t constant = constantTable.lookup(text(name));
    releaseText(name);
    const TERM identifier{TERM_CONSTANT, constant};
    // An unknown name has no constant index; the loop is then skipped and the error below is
    // reported.
    for (uint32_t object = 0; constant != UINT32_MAX && object < program.objects.size(); ++object) {
        if (program.objects[object].identifier == identifier) {
            pendingParents_.push_back(object);
            return;
        }
    }
    reportParserError("Undefined object identifier");
}

void PROGRAM_BUILDER::beginObject(HANDLE name) {
    PROGRAM_OBJECT object;
    object.identifier = TERM::constant(text(name));
    releaseText(name);
    object.parents = std::move(pendingParents_);
    // A moved-from vector has no guaranteed contents, so it is cleared before the next object
    // collects its parents.
    pendingParents_.clear();
    program.objects.push_back(std::move(object));
    program.currentObject = static_cast<uint32_t>(program.objects.size() - 1);
}

void PROGRAM_BUILDER::endObject() {
    program.currentObject = 0;
}

// A head p(1) overrides -p(1) in the ancestors, and the other way round. Without a complementary
// predicate there is nothing to look for.
void PROGRAM_BUILDER::offerOverridden(const ATOM& headAtom) {
    const uint32_t complementary = predicateTable.complementOf(headAtom.predicate());
    if (complementary == UINT32_MAX) return;
    const ATOM atom(complementary, headAtom.arguments());
    walkOverridden(program.objects[program.currentObject].parents, atom);
}

void PROGRAM_BUILDER::walkOverridden(const std::vector<uint32_t>& objects, const ATOM& atom) {
    for (const uint32_t object : objects) {
        PROGRAM_OBJECT& super = program.objects[object];
        if (super.overridden.count(atom) != 0) return;
        if (isFactOrHeadOf(object, atom)) super.overridden.insert(atom);
        // The walk continues upwards even if this object does not have the atom, since a more
        // distant ancestor may. It ends because parent links have no cycles.
        walkOverridden(super.parents, atom);
    }
}

// Facts are looked up by predicate, but rules are scanned one by one, and an atom anywhere in a
// disjunctive head counts.
bool PROGRAM_BUILDER::isFactOrHeadOf(uint32_t object, const ATOM& atom) {
    const FACT_STORE& facts = program.factsOf(object);
    // The fact store may have no entry yet for a predicate with a high index, hence the size test
    // before the access.
    if (atom.predicate() < facts.size() && facts[atom.predicate()].contains(atom)) return true;
    for (const RULE& rule : program.rulesOf(object)) {
        for (const ATOM& head : rule.head()) {
            if (head == atom) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- import and export

void PROGRAM_BUILDER::unquote(HANDLE text, std::string_view what) {
    std::string& written = texts_[text];
    if (written.front() != '"') {
        reportParserError(std::string(what) + " must be enclosed by double quotes");
        return;
    }
    written = written.substr(1, written.size() - 2);
}

// Only the keyword is used up; the types handle is passed through even when the keyword was wrong.
HANDLE PROGRAM_BUILDER::typeConversion(HANDLE keyword, HANDLE types) {
    if (text(keyword) != "type")
        reportParserError("type definition must be start with keyword 'type'");
    releaseText(keyword);
    return types;
}

void PROGRAM_BUILDER::appendType(HANDLE types, HANDLE type) {
    texts_[types] += ", ";
    texts_[types] += text(type);
    releaseText(type);
}

void PROGRAM_BUILDER::recordImport(HANDLE database, HANDLE user, HANDLE password, HANDLE select,
                                   HANDLE predicate, HANDLE typeConversion) {
    IMPORT_STATEMENT statement{takeText(database), takeText(user),      takeText(password),
                               takeText(select),   takeText(predicate), takeText(typeConversion)};
    auto& imports = readerState.imports;
    const auto sameDatabase =
        std::find_if(imports.begin(), imports.end(), [&](const IMPORT_STATEMENT& earlier) {
            return earlier.database == statement.database;
        });
    // The statement goes in front of the first one for the same database, or at the end if there
    // is none. Imports from A, B and again A end up as the new A, the old A, B, which keeps each
    // database's imports together.
    imports.insert(sameDatabase, std::move(statement));
}

void PROGRAM_BUILDER::recordExport(HANDLE database, HANDLE user, HANDLE password, HANDLE fourth,
                                   HANDLE fifth, HANDLE deleteCondition) {
    EXPORT_STATEMENT statement;
    statement.database = takeText(database);
    statement.user = takeText(user);
    statement.password = takeText(password);
    // The fourth argument changes its meaning: with a fifth present it is the table and the fifth
    // is the predicate; alone, it is the predicate.
    if (fifth != NO_HANDLE) {
        statement.predicate = takeText(fifth);
        statement.table = takeText(fourth);
    } else {
        statement.predicate = takeText(fourth);
    }
    statement.deleteCondition = takeText(deleteCondition);
    readerState.exports.push_back(std::move(statement));
}

// ---------------------------------------------------------------- errors

ptrdiff_t PROGRAM_BUILDER::handlesInUse() const {
    return texts_.inUse() + termLists_.inUse() + literals_.inUse() + heads_.inUse() +
           bodies_.inUse() + aggregates_.inUse() + clauses_.inUse() + weights_.inUse();
}

// Drops the state of the broken statement so that parsing can resume with the next one. Parents
// left pending would otherwise be attached to the next object, and old variables would shift its
// numbering. Later rules go to the default object.
void PROGRAM_BUILDER::recoverFromError() {
    ++inputPosition.parserErrors;
    resetVariables();
    program.currentObject = 0;
    pendingParents_.clear();
}

} // namespace qor
