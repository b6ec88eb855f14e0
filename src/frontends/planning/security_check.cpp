// The security check of a plan: a check program whose answer sets are the
// trajectories that agree with the plan and in which it fails (an action of
// the plan is not executed, "$abs" arises, or the goal does not hold at the
// end), solved by a nested MODEL_GENERATOR inside the main search's
// callback. The plan is secure when the check program has no answer set.
// Results are cached per check method.
#include "frontends/planning/plan_cache.hpp"
#include "frontends/planning/plan_search.hpp"

#include "frontends/planning/plan_builder.hpp"

#include <array>

namespace qor::planning {

namespace {

// The method number given to isPlanSecure is the index, so only 0 and 1 are valid. The two methods
// build different check programs for one plan, and a verdict of one must not be returned for the
// other.
std::array<PLAN_CACHE, 2> planCaches;

struct CHECK_PROGRAM {
    std::vector<GROUND_RULE> rules;
    std::vector<GROUND_CONSTRAINT> constraints;
    bool hasAggregates = false;
};

GROUND_BODY bodyOf(std::vector<GROUND_LITERAL> literals) {
    GROUND_BODY body;
    body.literals = std::move(literals);
    body.computeFirstNegative();
    return body;
}

// A null body makes the rule a fact. The body is copied, so the ground program keeps its own.
void addRule(CHECK_PROGRAM& check, GROUND_ATOM head, const GROUND_BODY* body) {
    GROUND_RULE rule;
    rule.head.push_back(head);
    if (body) rule.body = std::make_unique<GROUND_BODY>(*body);
    check.rules.push_back(std::move(rule));
}

void addConstraint(CHECK_PROGRAM& check, std::vector<GROUND_LITERAL> literals) {
    GROUND_CONSTRAINT constraint;
    constraint.body = bodyOf(std::move(literals));
    check.constraints.push_back(std::move(constraint));
}

// An undecided atom makes neither "a" nor "not a" false. "a" is false only at FALSE, while "not a"
// is false as soon as a is true or must be true.
bool literalFalse(const ASSIGNMENT& model, GROUND_LITERAL literal) {
    const TruthValue value = model.value(literal.atom);
    return literal.negative ? isTrueOrMustBeTrue(value) : value == FALSE;
}

// A literal over an action atom that the model makes false.
bool contradictsPlan(const ASSIGNMENT& model, const GROUND_BODY* body) {
    if (!body) return false;
    // Only action literals are compared. Fluents may take other values than in the model, since
    // the check looks for other trajectories of the same plan.
    for (const GROUND_LITERAL literal : body->literals)
        if (atomClasses.action[literal.atom] && literalFalse(model, literal)) return true;
    return false;
}

bool isAggregateAtom(GROUND_ATOM atom) {
    return atomTable.atomOf(atom).isAggregate();
}

CHECK_PROGRAM buildCheckProgram(const ASSIGNMENT& model, const PLAN& plan, int method,
                                GROUND_ATOM goal, GROUND_ATOM abs) {
    CHECK_PROGRAM check;
    for (GROUND_ATOM atom = 0; atom < plan.size(); ++atom) {
        if (!plan[atom]) continue;
        // The 1 marks the literal as negated, giving "$abs :- not a" for each action a of the
        // plan: a trajectory that cannot execute a counts as a failure.
        const GROUND_BODY body = bodyOf({{atom, 1}});
        addRule(check, abs, &body);
    }
    for (const GROUND_RULE& rule : groundProgram.rules) {
        const GROUND_ATOM head = rule.head.front();
        if (atomClasses.action[head]) {
            // Rules for an action outside the plan are dropped, so they cannot add it to a
            // trajectory.
            if (!isTrue(model.value(head))) continue;
            // Only the first head atom is kept. An alternative as in "a v -a" disappears, and a
            // planned action must follow whenever its body holds.
            addRule(check, head, rule.body.get());
        } else if (!contradictsPlan(model, rule.body.get())) {
            // Other heads are copied whole, disjunctions included, which leaves the choices
            // between fluent values open.
            GROUND_RULE copy;
            copy.head = rule.head;
            if (rule.body) copy.body = std::make_unique<GROUND_BODY>(*rule.body);
            check.rules.push_back(std::move(copy));
        } else {
            continue;
        }
        // back() is the rule added in this pass, because the branches that add nothing have
        // already continued.
        if (check.rules.back().body)
            for (const GROUND_LITERAL literal : check.rules.back().body->literals)
                if (isAggregateAtom(literal.atom)) check.hasAggregates = true;
    }
    bool goalPresent = false;
    for (const GROUND_CONSTRAINT& constraint : groundProgram.constraints) {
        const std::vector<GROUND_LITERAL>& literals = constraint.body.literals;
        const GROUND_ATOM first = literals.front().atom;
        if (first == goal) {
            // The requirement ":- not $goal" is left out, as it would remove the very trajectories
            // in which the goal fails. The opposite condition is added after the loop.
            goalPresent = true;
            continue;
        }
        if (first == abs || isAggregateAtom(first)) continue;
        bool dynamic = false;
        bool dropped = false;
        // The first deciding literal ends the scan. A fluent after time 0, or an action literal
        // that fits the plan, makes the constraint dynamic; an action literal that the plan makes
        // false drops it.
        for (const GROUND_LITERAL literal : literals) {
            if (atomClasses.fluent[literal.atom] && timeOf(literal.atom) != 0) {
                dynamic = true;
                break;
            }
            if (atomClasses.action[literal.atom]) {
                if (literalFalse(model, literal)) {
                    dropped = true;
                    break;
                }
                dynamic = true;
                break;
            }
        }
        if (dropped) continue;
        for (const GROUND_LITERAL literal : literals)
            if (isAggregateAtom(literal.atom)) check.hasAggregates = true;
        if (!dynamic) {
            // A constraint without such literals stays hard: breaking it rules out the trajectory
            // and is no failure of the plan.
            addConstraint(check, literals);
        } else if (method == 0) {
            // With method 0, ":- f, g" becomes "$abs :- f, g", so the violation itself counts as a
            // failure.
            const GROUND_BODY body = bodyOf(literals);
            addRule(check, abs, &body);
        } else {
            // With the other method, ":- f, g" becomes ":- f, g, not $abs", which stops applying
            // once "$abs" has been derived.
            std::vector<GROUND_LITERAL> extended = literals;
            extended.push_back({abs, 1});
            addConstraint(check, std::move(extended));
        }
    }
    if (goalPresent) {
        // ":- $goal, not $abs" rejects the trajectories that reach the goal without "$abs"; what
        // remains are failures.
        addConstraint(check, {{goal, 0}, {abs, 1}});
    } else {
        addConstraint(check, {{abs, 1}});
    }
    return check;
}

// True when the check program has no answer set.
bool runCheckProgram(CHECK_PROGRAM& check) {
    // The settings of the main search are the starting point, but its cost bounds, candidate
    // filter and weak constraints are taken out: an answer set of any cost disproves the plan, and
    // one is enough.
    MODEL_GENERATOR_CONFIGURATION configuration = searchConfiguration;
    configuration.rules = check.rules;
    configuration.constraints = check.constraints;
    configuration.weakConstraints = {};
    configuration.maxModels = 1;
    configuration.costBound.clear();
    configuration.initialCost.clear();
    configuration.flags = MG_MODEL_CHECK | MG_GUS;
    configuration.candidateFilter = nullptr;
    bool found = false;
    configuration.answerSetCallback = [&found](MODEL_GENERATOR&, const INTERPRETATION&,
                                               const ASSIGNMENT&) {
        found = true;
        return false;
    };
    configuration.hasAggregates = check.hasAggregates;
    configuration.hasWeakConstraints = false;
    configuration.inputHadWeakConstraints = false;
    configuration.wctrace = false;
    configuration.costBoundGiven = false;
    configuration.levels = 0;
    configuration.statsLevel = 0;
    MODEL_GENERATOR generator(std::move(configuration));
    generator.run();
    return !found;
}

} // namespace

bool isPlanSecure(const ASSIGNMENT& model, int method) {
    ++statistics.securityChecks;
    const GROUND_ATOM goal = atomTable.find(ATOM("$goal", {}));
    const GROUND_ATOM abs = atomTable.find(ATOM("$abs", {}));
    // The check program depends on the model only through its action atoms. Models that differ
    // just in fluents therefore share a verdict, and the plan can serve as the cache key.
    const PLAN plan = planOf(&model);
    PLAN_CACHE& cache = planCaches[method];
    if (const std::optional<bool> cached = cache.find(plan)) {
        ++statistics.cacheHits;
        return *cached;
    }
    CHECK_PROGRAM check = buildCheckProgram(model, plan, method, goal, abs);
    const bool secure = runCheckProgram(check);
    cache.insert(plan, secure, static_cast<size_t>(planBuilder.configuration().planCache));
    return secure;
}

} // namespace qor::planning
